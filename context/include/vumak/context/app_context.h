// The application context: the program's constant description of itself.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vumak/context/embedded_assets.h"
#include "vumak/context/grant_table.h"
#include "vumak/context/semver.h"

namespace vumak::context {

struct AppIdentity {
  std::string product_name;
  std::string version;
  SemVer parsed_version;
  std::string identifier;
  std::string_view package_name;
  std::string_view authors;
  std::string_view description;
};

// Straight-alpha RGBA pixels, rows top to bottom, no padding; read-only program data.
struct RgbaIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AppContext {
  AppIdentity identity;
  bool global_page_api = true;
  // Whether the identifier becomes the GTK application id (which would make instances
  // hand over to the first one).
  bool gtk_application_id = false;
  EmbeddedAssets assets;
  std::optional<RgbaIcon> default_window_icon;
  // The permission manifests, the grant table, the empty denied table and has_own_manifest.
  AccessTables access;
  // Present while global_page_api is on: the shell's stock page API.
  std::optional<std::vector<std::string_view>> page_api_scripts;
};

// The 32x32 default window icon.
RgbaIcon default_window_icon();

// Builds the whole context from the assets; reads nothing else. Fails only when the
// configured version is not a semantic version.
std::expected<AppContext, std::string> build_app_context(EmbeddedAssets assets);

// The body of the start-up context thread.
std::expected<AppContext, std::string> create_generated_context(EmbeddedAssets assets);

}  // namespace vumak::context
