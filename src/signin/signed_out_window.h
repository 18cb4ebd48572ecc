// What the sign-in code does with a window of the shell: clear its webview's browsing data and
// send it to an address. Callable from any thread; the work runs on the main thread.
#pragma once

#include <string>

#include "vumak/shell/window.h"

namespace vumak::signin {

// Posts the clearing of all website data of the window's webview (cookies, storage, caches).
// Neither the posting nor the clearing is awaited, and their failures are ignored.
void post_clear_browsing_data(const shell::Window& window);

// Asks the window to load `address`; false when the window is gone.
bool navigate_window(const shell::Window& window, const std::string& address);

// The main window as the signed-out check sees it; a seam for tests of the check.
class SignedOutWindow {
 public:
  virtual ~SignedOutWindow() = default;
  virtual void clear_browsing_data() = 0;
  // Whether the navigation request was accepted.
  virtual bool navigate(const std::string& address) = 0;
  // Whether the window's current address could be read.
  virtual bool answers() = 0;
};

class ShellSignedOutWindow final : public SignedOutWindow {
 public:
  explicit ShellSignedOutWindow(shell::Window window) : window_(std::move(window)) {}
  void clear_browsing_data() override { post_clear_browsing_data(window_); }
  bool navigate(const std::string& address) override { return navigate_window(window_, address); }
  bool answers() override { return window_.url().has_value(); }

 private:
  shell::Window window_;
};

}  // namespace vumak::signin
