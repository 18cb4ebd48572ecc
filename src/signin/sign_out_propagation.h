// Following a sign-out made by any of the user's desktop applications, this one included: the
// signed-out check compares the marker with LAST_SEEN_SIGNED_OUT_AT and, on a newer stamp,
// clears this application's web session and sends the main window to its start address. A
// watcher thread runs it every 1.5 s, and a hook each time the main window gains the focus.
#pragma once

#include <string>
#include <string_view>

#include "signed_out_window.h"
#include "vumak/shell/window.h"

namespace vumak::signin {

// True while the window still answers. Takes no lock; any thread.
bool check_signed_out_elsewhere(SignedOutWindow& window, std::string_view address);
bool check_signed_out_elsewhere(const shell::Window& window, std::string_view address);

// The watcher thread's body: a check 1.5 s after the end of the previous one, until a check
// gives false.
void watch_signed_out_elsewhere(shell::Window window, std::string address);

// The focus hook, for every event of the main window: only gaining the focus runs the check.
void on_window_event(const shell::Window& window, std::string_view address,
                     const shell::WindowEvent& event);

// A step of the setup hook: while shared sign-in is on, the focus hook and the detached watcher
// thread, each with its own copy of the window handle and of the start address.
void install_signed_out_watching(const shell::Window& main_window, std::string start_address);

// Held by this application's own forget-here from before its sign-out until it has recorded the
// stamp: that stamp is not news to the check, since the command reacts to it itself (towards its
// own address). A stamp that turns up meanwhile is taken up by the first check afterwards.
class OwnSignOut {
 public:
  OwnSignOut();
  ~OwnSignOut();
  OwnSignOut(const OwnSignOut&) = delete;
  OwnSignOut& operator=(const OwnSignOut&) = delete;
};

}  // namespace vumak::signin
