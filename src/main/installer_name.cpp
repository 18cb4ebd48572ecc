/*
 * Reduces a page-given name to a plain file name and tells the installer kind from a name's
 * suffix; the two functions do not call each other, so a sanitized name may still have no kind.
 */
#include "installer_name.h"

#include <array>
#include <utility>

#include "vumak/url/unicode.h"

namespace vumak::app {
namespace {

bool kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

constexpr std::array<std::pair<std::string_view, InstallerKind>, 4> kinds{{
    {".exe", InstallerKind::Exe},
    {".msi", InstallerKind::Msi},
    {".appimage", InstallerKind::AppImage},
    {".deb", InstallerKind::Deb},
}};

}  // namespace

std::expected<std::string, std::string> sanitize_installer_name(std::string_view text) {
  if (const auto cut = text.find_last_of("/\\"); cut != std::string_view::npos)
    text.remove_prefix(cut + 1);
  std::string name;
  name.reserve(text.size());
  for (char c : text) {
    if (kept(c)) name.push_back(c);
  }
  // Dots are trimmed after the filter, as dropping a character can bring a dot to the edge.
  // "C:\tmp\..my app.exe." becomes "..myapp.exe." and then "myapp.exe"; a name with nothing but
  // dots left, or nothing at all, is refused.
  const auto first = name.find_first_not_of('.');
  if (first == std::string::npos) return std::unexpected(std::string(bad_installer_name));
  name = name.substr(first, name.find_last_not_of('.') - first + 1);
  if (name.size() > max_installer_name_size)
    return std::unexpected(std::string(bad_installer_name));
  return name;
}

std::optional<InstallerKind> installer_kind(std::string_view file_name) {
  const std::string lower = text::ascii_lower(file_name);
  for (const auto& [suffix, kind] : kinds) {
    if (lower.ends_with(suffix)) return kind;
  }
  return std::nullopt;
}

}  // namespace vumak::app
