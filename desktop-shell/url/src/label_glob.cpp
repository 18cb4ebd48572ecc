// Window-label globs.
#include "vumak/url/label_glob.h"

#include "vumak/url/unicode.h"

namespace vumak::url {

std::expected<LabelGlob, std::string> LabelGlob::compile(std::string_view source) {
  if (!text::is_valid_utf8(source)) return std::unexpected("label glob is not valid UTF-8");
  LabelGlob glob;
  glob.source_ = std::string(source);
  std::size_t start = 0;
  while (true) {
    const std::size_t star = source.find('*', start);
    glob.runs_.emplace_back(source.substr(
        start, star == std::string_view::npos ? std::string_view::npos : star - start));
    if (star == std::string_view::npos) break;
    start = star + 1;
  }
  return glob;
}

bool LabelGlob::matches(std::string_view label) const {
  if (!text::is_valid_utf8(label)) return false;
  // Both texts are valid UTF-8, so byte comparison is code point comparison and a run can only
  // be found on a character boundary.
  if (runs_.size() == 1) return label == runs_.front();
  const std::string& head = runs_.front();
  const std::string& tail = runs_.back();
  if (label.size() < head.size() + tail.size()) return false;
  if (!label.starts_with(head) || !label.ends_with(tail)) return false;
  // The runs between the first and the last, each taken at its leftmost place, which leaves
  // the most room for the ones after it.
  std::string_view middle = label.substr(head.size(), label.size() - head.size() - tail.size());
  for (std::size_t i = 1; i + 1 < runs_.size(); ++i) {
    const std::size_t at = middle.find(runs_[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + runs_[i].size());
  }
  return true;
}

}  // namespace vumak::url
