#include "own_page.h"

#include "own_host.h"
#include "vumak/settings.h"
#include "vumak/url/url.h"

namespace vumak::app {

bool is_own_page(std::string_view window_label, std::optional<std::string_view> address,
                 std::string_view panel_url) {
  const auto panel = url::parse(panel_url);
  if (!panel || !address) return false;
  const auto current = url::parse(*address);
  if (!current) return false;
  return is_https_on_host_of(*current, *panel) && window_label == "main";
}

bool is_own_page(const shell::Window& window) {
  const auto address = window.url();
  return is_own_page(window.label(),
                     address ? std::optional<std::string_view>(*address) : std::nullopt,
                     settings::panel_url);
}

}  // namespace vumak::app
