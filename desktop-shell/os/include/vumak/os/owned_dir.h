// A folder that must be this user's own: made when missing, then opened only when it is a real
// directory (never through a symbolic link) that this user owns, with its permission bits
// made owner-only where asked. Folders in a shared temporary directory carry names that anyone
// can compute, so another local user may have made one first.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>

#include "vumak/os/fd.h"

namespace vumak::os {

// mkdir with every missing parent (mode 0777 before the umask), the folder itself with `mode`;
// an existing directory, or a link to one, counts as made. The error is an errno value.
std::expected<void, int> make_directories(const std::filesystem::path& dir, mode_t mode);

// Why a folder is not used.
struct OwnedDirRefusal {
  enum class Kind : std::uint8_t {
    NotADirectory,  // a symbolic link, a file or anything else stands in its place
    OtherOwner,     // another user's
    System,         // a system call failed; `error` says why
  };
  Kind kind;
  int error = 0;  // the errno value behind a System refusal

  friend bool operator==(const OwnedDirRefusal&, const OwnedDirRefusal&) = default;
};

enum class DirMode : std::uint8_t {
  Keep,       // the permission bits stay as they are
  OwnerOnly,  // they become 0700; a folder that stays writable by others is refused
};

std::expected<Fd, OwnedDirRefusal> open_owned_dir(const std::filesystem::path& dir, DirMode mode);

}  // namespace vumak::os
