// The path area's rules: POSIX pathnames as text, without asking the file system, and the
// named base directories.
#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vumak::shell::posix_path {

bool is_absolute(std::string_view path);
// "." and empty parts dropped, ".." taken back where it can be ("/.." is "/"); a trailing "/"
// kept; "" is ".".
std::string normalize(std::string_view path);
// The non-empty parts joined with "/" and normalised; "." when none is left.
std::string join(const std::vector<std::string>& parts);
// From the last part back to the first absolute one, on `current_dir` when none is; normalised
// without a trailing "/".
std::string resolve(const std::vector<std::string>& parts, std::string_view current_dir);
// As the POSIX dirname and basename utilities: trailing slashes do not count, "//" is "/", and
// `suffix` goes only when it ends the name and is not all of it. basename("") is "".
std::string dirname(std::string_view path);
std::string basename(std::string_view path, std::string_view suffix = {});
// The base name from its last ".", when that "." does not begin the name; "" otherwise.
std::string extname(std::string_view path);

// The base directories that the environment names, by their page names ("home", "config",
// ..., and "state" for the application's log directory).
using BaseDirectories = std::map<std::string, std::string, std::less<>>;
// The directory named `name` for an application `identifier`, or "unknown directory: " + name.
std::expected<std::string, std::string> named_directory(std::string_view name,
                                                        const BaseDirectories& bases,
                                                        std::string_view identifier);

}  // namespace vumak::shell::posix_path
