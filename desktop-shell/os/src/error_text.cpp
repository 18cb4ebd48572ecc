#include "vumak/os/error_text.h"

#include <cstring>

namespace vumak::os {

std::string system_error_text(int error) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not be in `buffer`.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error) + ")";
}

}  // namespace vumak::os
