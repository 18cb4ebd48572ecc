// The URL layer's percent-encoding with every encode set. The output is ASCII; with the sets
// that escape "%" itself it decodes to the input as a scalar value string (invalid UTF-8 as
// U+FFFD), and with the others every byte that the set leaves alone stays as it was.
#include <algorithm>

#include "vumak/fuzz/fuzz.h"
#include "vumak/url/unicode.h"
#include "vumak/url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vumak::url::EncodeSet;
  std::string_view input = vumak::fuzz::as_text(data, size);
  const std::uint8_t choice = vumak::fuzz::take_byte(input);
  const auto set = static_cast<EncodeSet>(choice % 8);
  const bool space_as_plus = (choice & 8) != 0 && set == EncodeSet::FormUrlencoded;
  const std::string encoded = vumak::url::percent_encode(input, set, space_as_plus);
  for (const char c : encoded) VUMAK_FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
  const std::string valid = vumak::text::to_valid_utf8(input);
  if (set == EncodeSet::Component || set == EncodeSet::FormUrlencoded) {
    // A form decoder reads "+" as a space before it decodes the escapes.
    std::string form = encoded;
    if (space_as_plus) std::replace(form.begin(), form.end(), '+', ' ');
    VUMAK_FUZZ_CHECK(vumak::url::percent_decode(form) == valid);
  }
  // Encoding is idempotent on what it already produced, for the sets that keep "%".
  if (set != EncodeSet::Component && set != EncodeSet::FormUrlencoded)
    VUMAK_FUZZ_CHECK(vumak::url::percent_encode(encoded, set) == encoded);
  return 0;
}
