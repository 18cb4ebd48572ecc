#include "init_script.h"

#include "js_quote.h"

namespace vumak::app {

std::string main_window_init_script(std::string_view start_address,
                                    std::string_view boot_language) {
  std::string script = "window.__VK_PANEL_URL=" + js_quote(start_address) + ";\n";
  script += "window.__VK_BOOT_LANG=" + js_quote(boot_language) + ";\n";
  script += desktop_bridge_script;
  return script;
}

}  // namespace vumak::app
