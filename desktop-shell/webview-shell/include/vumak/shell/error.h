// The shell's failures: a kind for callers that branch, a display text for everyone else.
#pragma once

#include <cstdint>
#include <string>

namespace vumak::shell {

enum class ErrorKind : std::uint8_t {
  Display,         // GTK could not open the display
  DuplicateLabel,  // a window with that label exists already
  DataDirectory,   // the webview data directory could not be created
  WindowClosed,    // the window behind a handle is gone
  Setup,           // the setup hook failed
  Operation,       // a window or webview operation failed
  Image,           // an image could not be made, read or decoded
  LoopEnded,       // the event loop has ended, so the main thread runs nothing more
};

struct Error {
  ErrorKind kind;
  std::string message;
};

}  // namespace vumak::shell
