#pragma once

#include <string_view>

namespace vumak::signin {

// Whether a locale text ("fa_IR.UTF-8", "pes", ...) names the Persian language.
bool is_persian_locale(std::string_view locale);

}  // namespace vumak::signin
