// What the program cannot go on from: the message on standard error, then abort.
#pragma once

#include <string_view>

namespace vumak::app {

inline constexpr std::string_view run_failure = "error while running vumak desktop shell";

[[noreturn]] void fatal(std::string_view message);

}  // namespace vumak::app
