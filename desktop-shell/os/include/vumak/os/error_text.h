// How an operating-system failure reads wherever a page or a log shows it.
#pragma once

#include <string>

namespace vumak::os {

// The system's description of an errno value followed by " (os error N)".
std::string system_error_text(int error);

}  // namespace vumak::os
