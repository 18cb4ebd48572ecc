// The webview data directory: website data, cache and the cookie file of every window.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vumak/shell/error.h"

namespace vumak::shell {

inline constexpr std::string_view cookie_file_name = "cookies";

// What the directory rules read from the environment; nullopt means unset.
struct DataDirEnv {
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  std::optional<std::string> user_db_home;  // the user's entry in the user database
};

DataDirEnv data_dir_env_from_process();

// XDG_DATA_HOME when absolute, else the home directory + ".local/share"; nullopt when
// there is no home directory either.
std::optional<std::filesystem::path> local_data_dir(const DataDirEnv& env);

// The local data directory joined with the application identifier.
std::optional<std::filesystem::path> webview_data_dir(std::string_view identifier,
                                                      const DataDirEnv& env);

// Creates `dir` with its missing parents. The directory itself gets mode 0700, as it holds
// the session cookies; one that exists already is left as it is.
std::expected<void, Error> ensure_data_dir(const std::filesystem::path& dir);

}  // namespace vumak::shell
