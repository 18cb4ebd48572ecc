// Semantic versions (semver.org 2.0.0): major.minor.patch[-pre-release][+build].
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vumak::context {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;

  // major.minor.patch, then "-" pre-release and "+" build when present.
  std::string to_string() const;
  bool operator==(const SemVer&) const = default;
};

std::expected<SemVer, std::string> parse_semver(std::string_view text);

}  // namespace vumak::context
