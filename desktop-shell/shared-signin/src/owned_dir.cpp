/*
 * Opens a directory and tests type and owner through the descriptor, so the answers describe the
 * object opened even if the path is renamed meanwhile. On each early return the Fd closes itself.
 */
#include "owned_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vumak::signin {

void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a further reset, such as the destructor's, do nothing.
  fd_ = -1;
}

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::expected<Fd, std::string> open_owned_dir(const std::filesystem::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    const int error = errno;
    // O_NOFOLLOW makes a symbolic link as the last path component fail here.
    if (error == ELOOP || error == ENOTDIR) return std::unexpected("the shared directory is not a directory");
    return std::unexpected(errno_text(error));
  }
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno_text(errno));
  if (!S_ISDIR(st.st_mode)) return std::unexpected("the shared directory is not a directory");
  if (st.st_uid != ::geteuid()) return std::unexpected("the shared directory belongs to another user");
  return fd;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // If 4 of 10 bytes were taken, the next pass writes the remaining 6.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace vumak::signin
