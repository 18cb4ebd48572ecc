/*
 * Finds the directory for an application's web data and creates it with access for its owner
 * alone. The environment and the user database are read into a DataDirEnv first, so the path
 * functions work from that value alone, and ensure_data_dir is the step that changes the disk.
 */
#include "vumak/shell/data_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "vumak/os/error_text.h"

namespace vumak::shell {
namespace {

// Keeps unset (no value) apart from set but empty (an empty string).
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> user_db_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  // pw_dir points into the local buffer, so it is copied before the return.
  return std::string(found->pw_dir);
}

Error io_error(const std::filesystem::path& dir, int error) {
  return Error{ErrorKind::DataDirectory, "cannot create the data directory " + dir.string() + ": " +
                                             os::system_error_text(error)};
}

}  // namespace

DataDirEnv data_dir_env_from_process() {
  return DataDirEnv{env_text("XDG_DATA_HOME"), env_text("HOME"), user_db_home()};
}

std::optional<std::filesystem::path> local_data_dir(const DataDirEnv& env) {
  // Only an absolute path counts. With XDG_DATA_HOME "data" and HOME "/home/u" the result is
  // /home/u/.local/share.
  if (env.xdg_data_home && env.xdg_data_home->starts_with('/')) {
    return std::filesystem::path(*env.xdg_data_home);
  }
  std::optional<std::string> home;
  if (env.home && !env.home->empty()) {
    home = env.home;
  } else if (env.user_db_home && !env.user_db_home->empty()) {
    home = env.user_db_home;
  }
  if (!home) return std::nullopt;
  return std::filesystem::path(*home) / ".local/share";
}

std::optional<std::filesystem::path> webview_data_dir(std::string_view identifier,
                                                      const DataDirEnv& env) {
  auto base = local_data_dir(env);
  if (!base) return std::nullopt;
  return *base / identifier;
}

// A directory that already exists is accepted with its mode unchanged. Missing parents get default
// permissions; only the last level is made 0700.
std::expected<void, Error> ensure_data_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return {};
  if (dir.has_parent_path()) {
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (ec) return std::unexpected(io_error(dir, ec.value()));
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    // Saved at once, because the directory check below may overwrite errno.
    const int error = errno;
    // Another instance may have made it just now.
    if (error == EEXIST && std::filesystem::is_directory(dir, ec)) return {};
    return std::unexpected(io_error(dir, error));
  }
  // Exactly 0700 whatever the umask.
  if (::chmod(dir.c_str(), 0700) != 0) {
    return std::unexpected(io_error(dir, errno));
  }
  return {};
}

}  // namespace vumak::shell
