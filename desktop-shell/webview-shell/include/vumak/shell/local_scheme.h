// The local scheme: the program's embedded assets served to its webviews as a secure
// origin, app://localhost/.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vumak/url/url.h"

namespace vumak::shell {

inline constexpr std::string_view local_scheme = "app";
inline constexpr std::string_view local_host = "localhost";

// Answers the bytes of an asset by its key ("/index.html"), or nothing.
using AssetLookup = std::function<std::optional<std::string>(std::string_view key)>;

// The address of a local page: "app://localhost/" + path.
std::string local_page_url(std::string_view path);

// Whether an address is on the local scheme and host (a local call for admission).
bool is_local_address(std::string_view address);
bool is_local_address(const url::Url& address);

// The asset keys tried for a request path, in order: the path, path + ".html",
// path + "/index.html", then "/index.html".
std::vector<std::string> asset_candidates(std::string_view request_path);

struct LocalAsset {
  std::string key;
  std::string bytes;
  std::string_view mime_type;
};

// The first candidate that the lookup knows, or nothing.
std::optional<LocalAsset> resolve_local_asset(std::string_view request_path,
                                              const AssetLookup& lookup);

// A content type from the key's extension.
std::string_view mime_type_for(std::string_view key);

}  // namespace vumak::shell
