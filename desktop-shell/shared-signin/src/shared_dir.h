#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "vumak/os/owned_dir.h"

namespace vumak::signin {

// The per-user directory that the platform's desktop applications share: VUMAK_SIGNIN_DIR when
// set and not empty, else XDG_RUNTIME_DIR (or the temporary directory) joined with
// "vumak-signin-" and the hash of HOME. Reads the environment each time; creates nothing.
std::filesystem::path shared_dir();

// The low 32 bits of the 64-bit FNV-1a hash of `bytes`, which every application uses for the
// directory name.
std::uint32_t shared_dir_hash(std::string_view bytes);

// The shared directory at `dir`, opened without trusting its path (it may lie in the shared
// temporary directory under a name that anyone can compute): only a real directory of this
// user; otherwise a display text of why not.
std::expected<os::Fd, std::string> open_shared_dir(const std::filesystem::path& dir, os::DirMode mode);

}  // namespace vumak::signin
