/*
 * Parses a version by cutting it from the right: the build after the first "+", then the
 * pre-release after the first "-", and three numbers must remain. valid_identifiers checks the two
 * suffixes, number() the rest, and parse_semver wraps every failure with the whole text. to_string
 * joins the parts in the same order, so an accepted text is written back unchanged.
 */
#include "vumak/context/semver.h"

#include <charconv>

namespace vumak::context {
namespace {

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Dot-separated non-empty identifiers; numeric ones without leading zeros when `numeric_rule`.
bool valid_identifiers(std::string_view s, bool numeric_rule) {
  // Reached for "1.0.0-" and "1.0.0+", where the mark stands but nothing follows it.
  if (s.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    const std::string_view part =
        s.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty()) return false;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
    }
    // "0" and "0a" pass while "01" fails; build metadata skips the rule, so "007" is allowed
    // there.
    if (numeric_rule && all_digits(part) && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::expected<std::uint64_t, std::string> number(std::string_view part, std::string_view what) {
  if (!all_digits(part)) return std::unexpected("invalid " + std::string(what) + " number");
  if (part.size() > 1 && part[0] == '0') {
    return std::unexpected(std::string(what) + " number has a leading zero");
  }
  std::uint64_t value = 0;
  // The part is known to be digits only, so the one failure left is overflow: 18446744073709551615
  // still fits, one more does not.
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc{} || end != part.data() + part.size()) {
    return std::unexpected(std::string(what) + " number is too large");
  }
  return value;
}

}  // namespace

std::string SemVer::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) text += "-" + pre_release;
  if (!build.empty()) text += "+" + build;
  return text;
}

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  auto fail = [&](std::string why) {
    return std::unexpected("invalid version `" + std::string(text) + "`: " + why);
  };
  SemVer version;
  std::string_view core = text;
  // The build goes first because it may itself hold a dash: in "1.2.3+a-b" a search for "-" first
  // would take "b" as the pre-release.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    version.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (!valid_identifiers(version.build, false)) return fail("invalid build metadata");
  }
  // Only the first dash cuts, so "1.2.3-0a.x-y" keeps "0a.x-y" whole.
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (!valid_identifiers(version.pre_release, true)) return fail("invalid pre-release");
  }
  const auto first = core.find('.');
  // Without a first dot the search must not go on, as npos + 1 wraps to 0; passing npos along lets
  // one check below cover both cases.
  const auto second = first == std::string_view::npos ? first : core.find('.', first + 1);
  if (second == std::string_view::npos || core.find('.', second + 1) != std::string_view::npos) {
    return fail("expected major.minor.patch");
  }
  auto major = number(core.substr(0, first), "major");
  if (!major) return fail(major.error());
  // In "10.20.30" the dots are at 2 and 5, so the minor part is the 5 - 2 - 1 = 2 characters from
  // 3.
  auto minor = number(core.substr(first + 1, second - first - 1), "minor");
  if (!minor) return fail(minor.error());
  auto patch = number(core.substr(second + 1), "patch");
  if (!patch) return fail(patch.error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace vumak::context
