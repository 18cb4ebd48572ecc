#pragma once

#include <string_view>

namespace vumak::signin {

// Writes "[vumak-signin] " + message + "\n" to standard error in one write, so lines of different
// threads never interleave. A line that cannot be written is dropped. Never pass a secret here.
void signin_log(std::string_view message);

}  // namespace vumak::signin
