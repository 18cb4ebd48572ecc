// Page-given installer names. A name that passes is 1 to 128 bytes of ASCII letters, digits,
// "-", "." and "_", with no dot at either end, and is taken from after the last separator.
#include "installer_name.h"
#include "vumak/fuzz/fuzz.h"

namespace {

bool kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vumak::app;
  const std::string_view text = vumak::fuzz::as_text(data, size);
  const auto name = sanitize_installer_name(text);
  (void)installer_kind(text);
  if (!name) {
    VUMAK_FUZZ_CHECK(name.error() == bad_installer_name);
    return 0;
  }
  VUMAK_FUZZ_CHECK(!name->empty() && name->size() <= max_installer_name_size);
  VUMAK_FUZZ_CHECK(name->front() != '.' && name->back() != '.');
  for (const char c : *name) VUMAK_FUZZ_CHECK(kept(c));
  // Nothing before the last "/" or "\" survives, and the name is its own sanitized form.
  const auto cut = text.find_last_of("/\\");
  const std::string_view last = cut == std::string_view::npos ? text : text.substr(cut + 1);
  VUMAK_FUZZ_CHECK(last.size() >= name->size());
  VUMAK_FUZZ_CHECK(sanitize_installer_name(*name) == name);
  (void)installer_kind(*name);
  return 0;
}
