#include "vumak/shell/local_scheme.h"

#include <array>
#include <utility>

#include "vumak/url/unicode.h"

namespace vumak::shell {

std::string local_page_url(std::string_view path) {
  std::string url;
  url.append(local_scheme).append("://").append(local_host).append("/");
  if (path.starts_with('/')) path.remove_prefix(1);
  url.append(path);
  return url;
}

bool is_local_address(const url::Url& address) {
  return address.scheme == local_scheme && address.host == local_host;
}

bool is_local_address(std::string_view address) {
  auto parsed = url::parse(address);
  return parsed && is_local_address(*parsed);
}

std::vector<std::string> asset_candidates(std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = text::to_valid_utf8(url::percent_decode(request_path));
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  return {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
}

std::optional<LocalAsset> resolve_local_asset(std::string_view request_path,
                                              const AssetLookup& lookup) {
  if (!lookup) return std::nullopt;
  for (auto& key : asset_candidates(request_path)) {
    if (auto bytes = lookup(key)) {
      const auto type = mime_type_for(key);
      return LocalAsset{std::move(key), std::move(*bytes), type};
    }
  }
  return std::nullopt;
}

std::string_view mime_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> types{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
  }};
  const auto slash = key.rfind('/');
  const auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  for (const auto& [extension, type] : types) {
    if (name.size() > extension.size() && name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace vumak::shell
