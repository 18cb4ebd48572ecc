/*
 * Assembles the program's constant description of itself from the constants below, the settings,
 * the access tables and the assets passed in. build_app_context does the work and
 * create_generated_context forwards to it. The version text is parsed before anything else, so a
 * bad one ends the build early.
 */
#include "vumak/context/app_context.h"

#include "vumak/settings.h"
#include "vumak/shell/page_api.h"

namespace vumak::context {
namespace generated {
// 32 x 32 pixels of 4 bytes each make 4096; the icon's span takes its length from this bound.
extern const std::uint8_t default_window_icon_rgba[4096];
}  // namespace generated

namespace {

constexpr std::string_view product_name = "Vumak-ostrel";
// Must stay a form that parse_semver accepts, or no context is built.
constexpr std::string_view version = "1.0.0";
constexpr std::string_view package_name = "vumak_ostrel";
constexpr std::string_view authors = "Vumak";
constexpr std::string_view description = "Vumak desktop standalone \u2014 ostrel";

}  // namespace

RgbaIcon default_window_icon() { return RgbaIcon{generated::default_window_icon_rgba, 32, 32}; }

std::expected<AppContext, std::string> build_app_context(EmbeddedAssets assets) {
  auto parsed = parse_semver(version);
  // The parser's message already quotes the version text, so it is passed on unchanged.
  if (!parsed) return std::unexpected(parsed.error());
  AppContext context{
      .identity =
          {
              .product_name = std::string(product_name),
              .version = std::string(version),
              .parsed_version = std::move(*parsed),
              .identifier = std::string(settings::app_identifier),
              .package_name = package_name,
              .authors = authors,
              .description = description,
          },
      .global_page_api = true,
      .gtk_application_id = false,
      .assets = assets,
      .default_window_icon = default_window_icon(),
      .access = build_access_tables(),
      .page_api_scripts = std::nullopt,
  };
  // With the switch off the optional stays empty, which differs from holding an empty list.
  if (context.global_page_api)
    context.page_api_scripts.emplace(std::vector<std::string_view>{shell::page_api_script()});
  return context;
}

std::expected<AppContext, std::string> create_generated_context(EmbeddedAssets assets) {
  return build_app_context(assets);
}

}  // namespace vumak::context
