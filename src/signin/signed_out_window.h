// What the sign-in code does with a window of the shell: clear its webview's browsing data and
// send it to an address. Callable from any thread; the work runs on the main thread.
#pragma once

#include <expected>
#include <string>

#include "vumak/shell/error.h"
#include "vumak/shell/window.h"

namespace vumak::signin {

// Posts the clearing of all website data of the window's webview (cookies, storage, caches).
// Neither the posting nor the clearing is awaited, and their failures are ignored.
void post_clear_browsing_data(const shell::Window& window);

// Asks the window to load `address`; false when the window is gone.
bool navigate_window(const shell::Window& window, const std::string& address);

// Clears all website data of the window's webview and loads `address` once the clearing has
// ended, so the page that follows a sign-out never sees the old session's storage. Neither is
// awaited here; false when the window is gone.
bool clear_browsing_data_then_navigate(const shell::Window& window, const std::string& address);

// Whether a read of the window's address shows that the window still answers: only a closed
// window or an ended event loop ends the watching; any other failed read (a webview without an
// address for a moment) passes.
bool window_answers(const std::expected<std::string, shell::Error>& address);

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
  ~ShellSignedOutWindow() override {
    if (clear_pending_) post_clear_browsing_data(window_);
  }
  ShellSignedOutWindow(const ShellSignedOutWindow&) = delete;
  ShellSignedOutWindow& operator=(const ShellSignedOutWindow&) = delete;
  // Held back until the navigation, which then waits for it; posted alone when none follows.
  void clear_browsing_data() override { clear_pending_ = true; }
  bool navigate(const std::string& address) override {
    if (!clear_pending_) return navigate_window(window_, address);
    clear_pending_ = false;
    return clear_browsing_data_then_navigate(window_, address);
  }
  bool answers() override { return window_answers(window_.url()); }

 private:
  shell::Window window_;
  bool clear_pending_ = false;
};

}  // namespace vumak::signin
