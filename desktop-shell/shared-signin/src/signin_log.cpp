#include "signin_log.h"

#include <unistd.h>

#include <mutex>
#include <string>

namespace vumak::signin {

void signin_log(std::string_view message) {
  static constexpr std::string_view prefix = "[vumak-signin] ";
  std::string line;
  line.reserve(prefix.size() + message.size() + 1);
  line.append(prefix).append(message).push_back('\n');
  // The mutex keeps this process's lines whole even where stderr is a file and not a pipe.
  static std::mutex mutex;
  const std::lock_guard guard(mutex);
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace vumak::signin
