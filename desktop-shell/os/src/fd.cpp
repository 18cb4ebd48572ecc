/*
 * Closes owned descriptors and wraps open and write so that a signal arriving midway is not
 * reported as a failure.
 */
#include "vumak/os/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vumak::os {

void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  // Forgetting the number makes a second reset harmless; otherwise it could close a descriptor
  // that has since been given the same number.
  fd_ = -1;
}

Fd open_file(const char* path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::open(path, flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return Fd(fd);
}

std::expected<void, int> write_all(int fd, std::span<const unsigned char> data) {
  // Empty data succeeds without any system call.
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    if (n == 0) return std::unexpected(EIO);
    // A write may accept only part of the data; the next round goes on after the accepted bytes.
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, int> write_all(int fd, std::string_view data) {
  return write_all(fd, std::span(reinterpret_cast<const unsigned char*>(data.data()), data.size()));
}

}  // namespace vumak::os
