#include "init_script.h"

#include "js_quote.h"
#include "vumak/url/url.h"

namespace vumak::app {

std::string main_window_init_script(std::string_view start_address,
                                    std::string_view boot_language) {
  std::string script = "window.__VK_PANEL_URL=" + js_quote(start_address) + ";\n";
  script += "window.__VK_BOOT_LANG=" + js_quote(boot_language) + ";\n";
  script += desktop_bridge_script;
  return script;
}

std::string further_window_init_script(std::string_view built_in_start) {
  // The window commands refuse to open a window when the built-in address does not parse,
  // so the text as it is only stands in for an address that is never used.
  const auto parsed = url::parse(built_in_start);
  const std::string start = parsed ? parsed->href() : std::string(built_in_start);
  std::string script = "window.__VK_PANEL_URL=" + js_quote(start) + ";\n";
  script += desktop_bridge_script;
  return script;
}

}  // namespace vumak::app
