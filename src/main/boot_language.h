// The boot language handed to the panel page: a two-letter code from the locale, or "".
#pragma once

#include <string>

#include "locale_env.h"

namespace vumak::app {

std::string boot_language(const LocaleEnv& env);

}  // namespace vumak::app
