#include "init_script.h"

#include <gtest/gtest.h>

namespace vumak::app {
namespace {

TEST(InitScript, MainWindowPrefixLines) {
  EXPECT_EQ(main_window_init_script("https://app.vumak.example/a?b=\"c\"", "fa"),
            std::string("window.__VK_PANEL_URL=\"https://app.vumak.example/a?b=\\\"c\\\"\";\n"
                        "window.__VK_BOOT_LANG=\"fa\";\n") +
                std::string(desktop_bridge_script));
  EXPECT_EQ(main_window_init_script("x", ""),
            std::string("window.__VK_PANEL_URL=\"x\";\nwindow.__VK_BOOT_LANG=\"\";\n") +
                std::string(desktop_bridge_script));
}

}  // namespace
}  // namespace vumak::app
