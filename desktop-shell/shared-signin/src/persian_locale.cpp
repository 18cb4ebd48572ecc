/*
 * Compares the whole language part of a locale text, lower-cased, with a fixed list of codes.
 */
#include "persian_locale.h"

#include <array>

#include "vumak/url/unicode.h"

namespace vumak::signin {

bool is_persian_locale(std::string_view locale) {
  const std::string_view trimmed = text::trim_white_space(locale);
  if (trimmed.empty()) return false;
  // "fa_IR.UTF-8" is cut to "fa"; with no separator, substr gets npos and keeps everything.
  const std::string code = text::ascii_lower(trimmed.substr(0, trimmed.find_first_of("-.@_")));
  static constexpr std::array<std::string_view, 5> persian = {"fa", "fas", "per", "pes", "prs"};
  for (const std::string_view p : persian) {
    if (code == p) return true;
  }
  return false;
}

}  // namespace vumak::signin
