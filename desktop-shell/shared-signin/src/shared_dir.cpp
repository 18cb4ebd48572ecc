/*
 * Works out where the shared directory lies and opens it. shared_dir only computes a path from the
 * environment, with the hash of HOME in the last component; open_shared_dir leaves the checks to
 * os::open_owned_dir and turns a refusal into display text.
 */
#include "shared_dir.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vumak/os/error_text.h"
#include "vumak/url/unicode.h"

namespace vumak::signin {

std::uint32_t shared_dir_hash(std::string_view bytes) {
  // The low halves of the 64-bit FNV offset basis and prime; the product's low 32 bits only
  // depend on the low 32 bits of its factors.
  std::uint32_t h = 0x84222325u;
  for (const char b : bytes) {
    h ^= static_cast<unsigned char>(b);
    // Unsigned arithmetic wraps modulo 2^32, which keeps just the low half.
    h *= 0x1B3u;
  }
  return h;
}

std::filesystem::path shared_dir() {
  if (const char* own = std::getenv("VUMAK_SIGNIN_DIR"); own != nullptr && *own != '\0') {
    // Used as it stands, with no hashed name added.
    return std::filesystem::path(own);
  }
  std::filesystem::path base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    base = runtime;
  } else if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr) {
    base = tmp;
  } else {
    base = "/tmp";
  }
  std::string_view home;
  // An unset or non-UTF-8 HOME hashes as empty text, which gives the starting value and so the
  // name "vumak-signin-84222325".
  if (const char* h = std::getenv("HOME"); h != nullptr && text::is_valid_utf8(h)) home = h;
  char name[32];
  // Zero padding keeps the hash at eight digits: 13 + 8 characters and the terminator fit in 32.
  std::snprintf(name, sizeof name, "vumak-signin-%08x", static_cast<unsigned>(shared_dir_hash(home)));
  return base / name;
}

std::expected<os::Fd, std::string> open_shared_dir(const std::filesystem::path& dir, os::DirMode mode) {
  auto opened = os::open_owned_dir(dir, mode);
  if (opened) return std::move(*opened);
  switch (opened.error().kind) {
    case os::OwnedDirRefusal::Kind::NotADirectory:
      return std::unexpected("the shared directory is not a directory");
    case os::OwnedDirRefusal::Kind::OtherOwner:
      return std::unexpected("the shared directory belongs to another user");
    case os::OwnedDirRefusal::Kind::System:
      // Only this kind goes on to the system's own error text below.
      break;
  }
  return std::unexpected(os::system_error_text(opened.error().error));
}

}  // namespace vumak::signin
