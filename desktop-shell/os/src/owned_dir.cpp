/*
 * Creates folders and opens those that must belong to the current user. The two steps are
 * separate: make_directories accepts whatever directory is already there, and open_owned_dir then
 * judges it. Its checks and the mode change go through the opened descriptor, so they concern that
 * very folder even if the path is replaced meanwhile.
 */
#include "vumak/os/owned_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vumak::os {
namespace {

// stat follows symbolic links, which is why a link to a directory counts here but not in
// open_owned_dir.
bool names_a_directory(const std::filesystem::path& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::expected<void, int> make_directories(const std::filesystem::path& dir, mode_t mode) {
  if (::mkdir(dir.c_str(), mode) == 0) return {};
  int error = errno;
  // ENOENT points to a missing parent. The two path tests end the recursion at a root or an empty
  // path.
  if (error == ENOENT && dir.has_relative_path() && dir.parent_path() != dir) {
    if (auto parent = make_directories(dir.parent_path(), 0777); !parent) return parent;
    if (::mkdir(dir.c_str(), mode) == 0) return {};
    error = errno;
  }
  if (names_a_directory(dir)) return {};  // there already, or made by someone else meanwhile
  return std::unexpected(error);
}

std::expected<Fd, OwnedDirRefusal> open_owned_dir(const std::filesystem::path& dir, DirMode mode) {
  using Kind = OwnedDirRefusal::Kind;
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    const int error = errno;
    if (error == ELOOP || error == ENOTDIR)
      return std::unexpected(OwnedDirRefusal{Kind::NotADirectory});
    return std::unexpected(OwnedDirRefusal{Kind::System, error});
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(OwnedDirRefusal{Kind::System, errno});
  if (!S_ISDIR(st.st_mode)) return std::unexpected(OwnedDirRefusal{Kind::NotADirectory});
  if (st.st_uid != ::geteuid()) return std::unexpected(OwnedDirRefusal{Kind::OtherOwner});
  // A failed fchmod is tolerated if nobody else could write: 0755 is still opened, 0775 is refused
  // with the errno of fchmod.
  if (mode == DirMode::OwnerOnly && (st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0 &&
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // Whoever else may write into it could plant files there.
    return std::unexpected(OwnedDirRefusal{Kind::System, errno});
  }
  return fd;
}

}  // namespace vumak::os
