/*
 * Pins the exact text of the scripts given to windows: assignments to window globals, one per
 * line, followed by the unchanged bridge text. The main window's script carries an address and a
 * language, a further window's an address alone.
 */
#include "init_script.h"

#include <gtest/gtest.h>

namespace vumak::app {
namespace {

const std::string bridge(desktop_bridge_script);

TEST(InitScript, MainWindowPrefixLines) {
  // Quotes inside the address must come out escaped, or they would end the script's string early.
  EXPECT_EQ(main_window_init_script("https://app.vumak.example/a?b=\"c\"", "fa"),
            "window.__VK_PANEL_URL=\"https://app.vumak.example/a?b=\\\"c\\\"\";\n"
            "window.__VK_BOOT_LANG=\"fa\";\n" +
                bridge);
  // The address is not parsed here: "x" passes as it is, and an empty language still gets its
  // line.
  EXPECT_EQ(main_window_init_script("x", ""),
            "window.__VK_PANEL_URL=\"x\";\nwindow.__VK_BOOT_LANG=\"\";\n" + bridge);
}

TEST(InitScript, FurtherWindowCarriesOnlyTheNormalisedBuiltInStart) {
  // The host goes to lower case, the default port 443 drops out and the blank becomes %20.
  EXPECT_EQ(further_window_init_script("HTTPS://App.Vumak.EXAMPLE:443/app/ostrel?a=b c"),
            "window.__VK_PANEL_URL=\"https://app.vumak.example/app/ostrel?a=b%20c\";\n" + bridge);
  EXPECT_EQ(further_window_init_script(),
            "window.__VK_PANEL_URL=\"" + std::string(settings::panel_url) + "\";\n" + bridge);
  // Searching with the "=" looks for an assignment, not a mere mention of the name.
  EXPECT_EQ(further_window_init_script().find("__VK_BOOT_LANG="), std::string::npos);
}

TEST(InitScript, BridgeTextCarriesThePlatformDomainAndBothParts) {
  EXPECT_NE(bridge.find("\"" + std::string(settings::platform_domain) + "\""), std::string::npos);
  // A marker left in the text would mean that the domain was never filled in.
  EXPECT_EQ(bridge.find("@VUMAK_PLATFORM_DOMAIN@"), std::string::npos);
  for (const char* global :
       {"__VUMAK_DESKTOP_BRIDGE_INSTALLED__", "__VK_SCOPE_GUARD__", "__vkScopeTarget"}) {
    EXPECT_NE(bridge.find(global), std::string::npos) << global;
  }
}

}  // namespace
}  // namespace vumak::app
