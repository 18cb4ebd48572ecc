// The window title: Persian when the user's language is Persian, else English.
#pragma once

#include <string_view>

#include "locale_env.h"

namespace vumak::app {

inline constexpr std::string_view english_title = "Ostrel";
inline constexpr std::string_view persian_title = "\u0627\u0648\u0633\u062a\u0631\u0644";

std::string_view window_title(const LocaleEnv& env);

}  // namespace vumak::app
