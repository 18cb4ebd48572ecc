// Globs over window labels, as the grant table writes them: "main", "private-*".
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vumak::url {

// A compiled glob. The whole label must match: "*" matches any run of characters, the empty run
// included; every other character matches only itself, code point by code point, letter case
// included. Immutable, so it may be shared between threads.
class LabelGlob {
 public:
  // Fails only for a source that is not valid UTF-8.
  static std::expected<LabelGlob, std::string> compile(std::string_view source);

  // A label that is not valid UTF-8 matches no glob.
  bool matches(std::string_view label) const;

  // The text the glob was compiled from, unchanged.
  const std::string& source() const { return source_; }

 private:
  LabelGlob() = default;

  std::string source_;
  // The literal runs that the stars separate: "a*b*" gives "a", "b", "". The first run begins
  // the label and the last ends it; a glob without a star is a single run.
  std::vector<std::string> runs_;
};

}  // namespace vumak::url
