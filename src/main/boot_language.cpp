#include "boot_language.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>

namespace vumak::app {

std::string boot_language(const LocaleEnv& env) {
  // LANGUAGE is a list of fallbacks, not the locale; it is not read here.
  for (const auto* variable : std::array{&env.lc_all, &env.lc_messages, &env.lang}) {
    if (!*variable) continue;
    const std::string_view value = **variable;
    const auto code = value.substr(0, value.find_first_of("_.-@"));
    std::string lower;
    icu::UnicodeString::fromUTF8(icu::StringPiece(code.data(), static_cast<int32_t>(code.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    if (lower.size() == 2) return lower;
  }
  return {};
}

}  // namespace vumak::app
