#include "window_title.h"

#include <array>

#include "persian_locale.h"
#include "vumak/url/unicode.h"

namespace vumak::app {
namespace {

// The first entry of a colon-separated language list that is not blank.
std::optional<std::string_view> first_language(std::string_view list) {
  list = text::trim_white_space(list);
  while (true) {
    const auto colon = list.find(':');
    const auto entry = text::trim_white_space(list.substr(0, colon));
    if (!entry.empty()) return entry;
    if (colon == std::string_view::npos) return std::nullopt;
    list.remove_prefix(colon + 1);
  }
}

}  // namespace

std::string_view window_title(const LocaleEnv& env) {
  std::optional<std::string_view> locale;
  for (const auto* variable : std::array{&env.lc_all, &env.lc_messages, &env.lang}) {
    if (!*variable) continue;
    const auto trimmed = text::trim_white_space(**variable);
    if (!trimmed.empty()) {
      locale = trimmed;
      break;
    }
  }
  // The C locale means no language was chosen; LANGUAGE does not count then.
  if (!locale || *locale == "C" || *locale == "POSIX" || locale->starts_with("C.")) {
    return english_title;
  }
  std::string_view candidate = *locale;
  if (env.language) {
    if (auto first = first_language(*env.language)) candidate = *first;
  }
  return signin::is_persian_locale(candidate) ? persian_title : english_title;
}

}  // namespace vumak::app
