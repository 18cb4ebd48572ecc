// Base64 of the update chunks. Any text decodes within the room base64_decoded_capacity gives
// (the buffer is exactly that large, so ASan sees a byte past it), both entry points agree, and
// the bytes of the input, encoded, decode back to themselves.
#include <memory>

#include "../tests/encode_base64.h"
#include "base64.h"
#include "vumak/fuzz/fuzz.h"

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

  const auto back = decode_base64(encode_base64(text));
  VUMAK_FUZZ_CHECK(back.has_value());
  VUMAK_FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(back->data()), back->size()) ==
                   text);
  return 0;
}
