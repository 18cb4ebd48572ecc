// Window-label globs: a glob source and a label, one a line. A compiled glob matches exactly
// the labels that a plain backtracking matcher over the same bytes accepts.
#include "vumak/fuzz/fuzz.h"
#include "vumak/url/label_glob.h"
#include "vumak/url/unicode.h"

namespace {

// Whole-text match, "*" any run; for valid UTF-8 on both sides a byte walk is a code point walk.
bool reference_match(std::string_view glob, std::string_view label) {
  std::size_t g = 0, l = 0, star = std::string_view::npos, resume = 0;
  while (l < label.size()) {
    if (g < glob.size() && glob[g] == '*') {
      star = g++;
      resume = l;
    } else if (g < glob.size() && glob[g] == label[l]) {
      ++g;
      ++l;
    } else if (star != std::string_view::npos) {
      g = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = vumak::fuzz::pieces(vumak::fuzz::as_text(data, size), 2);
  const auto glob = vumak::url::LabelGlob::compile(lines[0]);
  VUMAK_FUZZ_CHECK(glob.has_value() == vumak::text::is_valid_utf8(lines[0]));
  if (!glob) return 0;
  VUMAK_FUZZ_CHECK(glob->source() == lines[0]);
  const bool expected = vumak::text::is_valid_utf8(lines[1]) && reference_match(lines[0], lines[1]);
  VUMAK_FUZZ_CHECK(glob->matches(lines[1]) == expected);
  return 0;
}
