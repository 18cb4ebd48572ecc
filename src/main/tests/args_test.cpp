/*
 * Checks that arguments supplied by the shell, not by the page, give a readable error when
 * missing.
 */
#include "args.h"

#include <gtest/gtest.h>

namespace vumak::app {
namespace {

TEST(ShellSuppliedArgs, AWebviewThatIsNoWindowsAndNoManagedSlotAreErrors) {
  // Only the command name is set, leaving no window and no managed slot.
  shell::Invoke call;
  call.command = "vumak_gate_show";
  auto window = read_window(call);
  ASSERT_FALSE(window.has_value());
  EXPECT_EQ(window.error(), "the calling webview is not the webview of a window");
  auto slot = read_download_slot(call);
  ASSERT_FALSE(slot.has_value());
  EXPECT_EQ(slot.error(), "state not managed for the `slot` argument");
}

}  // namespace
}  // namespace vumak::app
