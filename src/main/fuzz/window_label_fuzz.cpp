// The label filter of further windows. Any text gives a label of 1 to 48 ASCII letters, digits,
// "_" and "-" that the filter keeps as it is, and that is "vumak-game" when nothing was kept.
#include "vumak/fuzz/fuzz.h"
#include "windows.h"

namespace {

bool kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vumak::app;
  const std::string_view text = vumak::fuzz::as_text(data, size);
  const std::string label = further_window_label(text);
  VUMAK_FUZZ_CHECK(!label.empty() && label.size() <= max_window_label);
  for (const char c : label) VUMAK_FUZZ_CHECK(kept(c));
  VUMAK_FUZZ_CHECK(further_window_label(label) == label);
  bool any = false;
  for (const char c : text) any = any || kept(c);
  VUMAK_FUZZ_CHECK(any || label == default_window_label);
  return 0;
}
