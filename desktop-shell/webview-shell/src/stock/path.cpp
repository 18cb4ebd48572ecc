// The path area.
#include "path.h"

#include <glib.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

#include "area.h"

namespace vumak::shell {
namespace posix_path {
namespace {

// Drops the trailing slashes of a path that is not all slashes.
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

bool all_slashes(std::string_view path) {
  return !path.empty() && path.find_first_not_of('/') == std::string_view::npos;
}

// Names a page may ask for, and those made of a base directory and the identifier.
constexpr std::array<std::string_view, 16> plain_directories = {
    "home",     "config", "data",    "local_data", "cache",    "runtime", "desktop", "document",
    "download", "audio",  "picture", "public",     "template", "video",   "font",    "executable",
};
struct AppDirectory {
  std::string_view name;
  std::string_view base;
};
constexpr AppDirectory app_directories[] = {
    {"app_config", "config"}, {"app_data", "data"}, {"app_local_data", "local_data"},
    {"app_cache", "cache"},   {"app_log", "state"},
};

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> kept;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);
      }
      continue;
    }
    kept.push_back(part);
  }
  if (kept.empty()) return absolute ? "/" : trailing ? "./" : ".";
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out.append(kept[i]);
  }
  if (trailing) out += '/';
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined.empty() ? "." : normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view current_dir) {
  std::string resolved;
  bool absolute = false;
  for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
    absolute = is_absolute(*it);
  }
  if (!absolute) resolved = std::string(current_dir) + "/" + resolved;
  return std::string(without_trailing_slashes(normalize(resolved)));
}

std::string dirname(std::string_view path) {
  if (all_slashes(path)) return "/";
  path = without_trailing_slashes(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  path = without_trailing_slashes(path.substr(0, slash + 1));
  return path.empty() ? "/" : std::string(path);
}

std::string basename(std::string_view path, std::string_view suffix) {
  if (path.empty()) return "";
  if (all_slashes(path)) return "/";
  path = without_trailing_slashes(path);
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos)
    path.remove_prefix(slash + 1);
  if (!suffix.empty() && suffix != path && path.ends_with(suffix))
    path.remove_suffix(suffix.size());
  return std::string(path);
}

std::string extname(std::string_view path) {
  const std::string base = basename(path);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0 || base == ".." || base == "/") return "";
  return base.substr(dot);
}

std::expected<std::string, std::string> named_directory(std::string_view name,
                                                        const BaseDirectories& bases,
                                                        std::string_view identifier) {
  std::string_view base = name;
  const AppDirectory* app = nullptr;
  for (const AppDirectory& a : app_directories)
    if (a.name == name) app = &a;
  if (app != nullptr) {
    base = app->base;
  } else if (std::ranges::find(plain_directories, name) == plain_directories.end()) {
    base = {};
  }
  const auto found = base.empty() ? bases.end() : bases.find(base);
  if (found == bases.end() || found->second.empty())
    return std::unexpected("unknown directory: " + std::string(name));
  if (app == nullptr) return found->second;
  return join({found->second, std::string(identifier)});
}

}  // namespace posix_path

namespace stock::path {
namespace {

struct GFree {
  void operator()(gchar* p) const { g_free(p); }
};

std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !posix_path::is_absolute(value)) return std::nullopt;
  return std::string(value);
}

// The base directories as GLib reads the XDG variables and the user-dirs file.
posix_path::BaseDirectories base_directories() {
  posix_path::BaseDirectories bases;
  auto set = [&](std::string name, const char* value) {
    if (value != nullptr && *value != '\0') bases.emplace(std::move(name), value);
  };
  const std::string home = g_get_home_dir();
  set("home", home.c_str());
  set("config", g_get_user_config_dir());
  set("data", g_get_user_data_dir());
  set("local_data", g_get_user_data_dir());
  set("cache", g_get_user_cache_dir());
  set("state", g_get_user_state_dir());
  // GLib falls back to the cache directory where the variable is unset: that is no runtime
  // directory.
  if (auto runtime = absolute_env("XDG_RUNTIME_DIR")) set("runtime", runtime->c_str());
  set("desktop", g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
  set("document", g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS));
  set("download", g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
  set("audio", g_get_user_special_dir(G_USER_DIRECTORY_MUSIC));
  set("picture", g_get_user_special_dir(G_USER_DIRECTORY_PICTURES));
  set("public", g_get_user_special_dir(G_USER_DIRECTORY_PUBLIC_SHARE));
  set("template", g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES));
  set("video", g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS));
  set("font", posix_path::join({g_get_user_data_dir(), "fonts"}).c_str());
  const auto bin = absolute_env("XDG_BIN_HOME");
  set("executable", bin ? bin->c_str() : posix_path::join({home, ".local/bin"}).c_str());
  return bases;
}

std::expected<std::vector<std::string>, std::string> text_list(const Args& args,
                                                               std::string_view key) {
  auto value = args.required_value(key);
  if (!value) return std::unexpected(value.error());
  std::vector<std::string> parts;
  if (value->is_array()) {
    for (Json& item : *value) {
      if (!item.is_string()) break;
      parts.push_back(std::move(item.get_ref<std::string&>()));
    }
    if (parts.size() == value->size()) return parts;
  }
  return std::unexpected(args.invalid(key, "expected a list of strings"));
}

// A command of one `path` argument, answering `rule(path)`.
template <class Rule>
StockAnswer on_path(const Invoke& call, Rule rule) {
  auto path = Args(call).required_text("path");
  if (!path) return std::unexpected(path.error());
  return Json(rule(*path));
}

}  // namespace

StockAnswer resolve_directory(Invoke& call) {
  const Args args(call);
  auto directory = args.required_text("directory");
  if (!directory) return std::unexpected(directory.error());
  auto path = args.optional_text("path");
  if (!path) return std::unexpected(path.error());
  const std::string identifier = call.app != nullptr ? call.app->config().identifier : "";
  auto base = posix_path::named_directory(*directory, base_directories(), identifier);
  if (!base) return std::unexpected(base.error());
  return Json(*path ? posix_path::join({*base, **path}) : *base);
}

StockAnswer resolve(Invoke& call) {
  auto parts = text_list(Args(call), "paths");
  if (!parts) return std::unexpected(parts.error());
  const std::unique_ptr<gchar, GFree> current(g_get_current_dir());
  return Json(posix_path::resolve(*parts, current.get()));
}

StockAnswer normalize(Invoke& call) { return on_path(call, posix_path::normalize); }

StockAnswer join(Invoke& call) {
  auto parts = text_list(Args(call), "paths");
  if (!parts) return std::unexpected(parts.error());
  return Json(posix_path::join(*parts));
}

StockAnswer dirname(Invoke& call) { return on_path(call, posix_path::dirname); }
StockAnswer extname(Invoke& call) { return on_path(call, posix_path::extname); }

StockAnswer basename(Invoke& call) {
  const Args args(call);
  auto path = args.required_text("path");
  if (!path) return std::unexpected(path.error());
  auto ext = args.optional_text("ext");
  if (!ext) return std::unexpected(ext.error());
  return Json(posix_path::basename(*path, ext->value_or("")));
}

StockAnswer is_absolute(Invoke& call) { return on_path(call, posix_path::is_absolute); }

}  // namespace stock::path
}  // namespace vumak::shell
