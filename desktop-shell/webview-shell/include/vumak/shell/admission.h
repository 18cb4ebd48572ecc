// Command admission: which page calls reach the dispatcher or a stock area. The shell decides
// the call's origin and checks the invoke key; whether a command is granted to the calling
// window and page is the program's policy, given to the shell as a callback.
#pragma once

#include <functional>
#include <string_view>

#include "vumak/url/url.h"

namespace vumak::shell {

struct AdmissionRequest {
  std::string_view command;  // as the page sent it
  std::string_view window_label;
  std::string_view webview_label;
  // A page of the shell's own local scheme and host; every other page is remote.
  bool local = false;
  // The remote page's parsed address; null for a local page or an address that does not parse.
  const url::Url* page = nullptr;
};

// True when the call may go on. Runs on the main thread under the admission lock.
using AdmissionPolicy = std::function<bool(const AdmissionRequest&)>;

}  // namespace vumak::shell
