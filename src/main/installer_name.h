// Installer file names: what a page-given name is cut down to, and the kinds of installer
// that the update accepts.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vumak::app {

inline constexpr std::string_view bad_installer_name = "bad installer name";
inline constexpr std::size_t max_installer_name_size = 128;

// The last path segment ("/" or "\" separated), only ASCII letters, digits, "-", "." and
// "_" kept, dots trimmed at both ends; 1 to 128 bytes, case kept.
std::expected<std::string, std::string> sanitize_installer_name(std::string_view text);

enum class InstallerKind { Exe, Msi, AppImage, Deb };

// The kind by the ASCII-lower-cased name's suffix; none for any other name.
std::optional<InstallerKind> installer_kind(std::string_view file_name);

}  // namespace vumak::app
