// Base64 of the update chunks. Any text decodes or fails with the one error text, and the bytes
// of the input, encoded, decode back to themselves.
#include <string_view>

#include "../tests/encode_base64.h"
#include "base64.h"
#include "vumak/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vumak::app;
  const std::string_view text = vumak::fuzz::as_text(data, size);
  if (const auto decoded = decode_base64(text); !decoded) {
    VUMAK_FUZZ_CHECK(decoded.error() == bad_base64);
  }

  const auto back = decode_base64(encode_base64(text));
  VUMAK_FUZZ_CHECK(back.has_value());
  VUMAK_FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(back->data()), back->size()) ==
                   text);
  return 0;
}
