#include "fatal.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vumak::app {

void fatal(std::string_view message) {
  std::string line(message);
  line += '\n';
  // One write, so that the line is whole even while other threads run.
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
  std::abort();
}

}  // namespace vumak::app
