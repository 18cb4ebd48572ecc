// Base64 of the update chunks. Any text decodes within the room base64_decoded_capacity gives
// (the buffer is exactly that large, so ASan sees a byte past it), both entry points agree, and
// the bytes of the input, encoded, decode back to themselves.
#include <memory>

#include "base64.h"
#include "vumak/fuzz/fuzz.h"

namespace {

std::string encode(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(alphabet[(v >> shift) & 63]);
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.append(rest == 2 ? std::string(1, alphabet[(v >> 6) & 63]) + "=" : "==");
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vumak::app;
  const std::string_view text = vumak::fuzz::as_text(data, size);
  const auto room = std::make_unique<unsigned char[]>(base64_decoded_capacity(text.size()));
  const auto into = decode_base64_into(text, room.get());
  const auto whole = decode_base64(text);
  VUMAK_FUZZ_CHECK(into.has_value() == whole.has_value());
  if (into) {
    VUMAK_FUZZ_CHECK(*into == whole->size());
    VUMAK_FUZZ_CHECK(std::equal(whole->begin(), whole->end(), room.get()));
  } else {
    VUMAK_FUZZ_CHECK(into.error() == bad_base64 && whole.error() == bad_base64);
  }

  const auto back = decode_base64(encode(text));
  VUMAK_FUZZ_CHECK(back.has_value());
  VUMAK_FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(back->data()), back->size()) ==
                   text);
  return 0;
}
