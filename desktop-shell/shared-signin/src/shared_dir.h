#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vumak::signin {

// The per-user directory that the platform's desktop applications share: VUMAK_SIGNIN_DIR when
// set and not empty, else XDG_RUNTIME_DIR (or the temporary directory) joined with
// "vumak-signin-" and the hash of HOME. Reads the environment each time; creates nothing.
std::filesystem::path shared_dir();

// The low 32 bits of the 64-bit FNV-1a hash of `bytes`, which every application uses for the
// directory name.
std::uint32_t shared_dir_hash(std::string_view bytes);

}  // namespace vumak::signin
