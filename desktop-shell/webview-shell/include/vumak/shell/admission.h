// Command admission: which page calls reach the dispatcher or a stock area. The shell knows
// the document that made each call, checks the invoke key and decides whether the grant check
// applies; whether a command is granted to the calling window and page is the program's policy,
// handed to the shell.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "vumak/url/url.h"

namespace vumak::shell {

// The document that runs in a window's top frame, as its channel script announced it at its
// start, before any page script ran. Fixed for the document's life: a document keeps its origin
// when it changes its own address (history and fragment navigation stay on that origin).
struct PageDocument {
  std::string address;          // the document's address when it started
  std::optional<url::Url> url;  // `address` parsed, when it parses
  bool local = false;           // a page of the shell's own local scheme and host
  bool opaque = false;  // its origin is opaque (a sandboxed document): no page of any origin
};

// The document that announced itself with `address` and the serialised `origin` ("null" when
// the origin is opaque).
PageDocument page_document(std::string_view address, std::string_view origin);

struct AdmissionRequest {
  std::string_view command;  // as the page sent it
  std::string_view window_label;
  std::string_view webview_label;
  // A page of the shell's own local scheme and host; every other page is remote.
  bool local = false;
  // The remote page's parsed address; null for a local page, for an address that does not parse
  // and for a document of an opaque origin.
  const url::Url* page = nullptr;
};

// The program's part of admission.
struct AdmissionPolicy {
  // Whether an entry of the program's grant table matches the call.
  std::function<bool(const AdmissionRequest&)> granted;
  // With a manifest of its own, the program's commands are checked from local pages too.
  bool has_own_manifest = true;
};

enum class Admission : std::uint8_t {
  Dropped,   // no answer at all: the call lacks this run's key
  Refused,   // "Command <name> not allowed by ACL"
  Admitted,  // on to a stock area or the dispatcher
};

// One call as the channel received it.
struct CallToAdmit {
  // The message's call field: this run's key followed directly by the command name.
  std::string_view call;
  // The window's committed top document when the call came from it; null when the call came
  // from a document that is no longer (or not yet) the committed one.
  const PageDocument* document = nullptr;
  std::string_view window_label;
  std::string_view webview_label;
};

// Whether `call` begins with `key` (never for an empty key), compared in full whatever the
// first difference, so that timing tells nothing of the key.
bool carries_key(std::string_view call, std::string_view key);

// Admission in its fixed order: the call's origin from the document that made it, the key, then
// the policy under `lock` (skipped only for an own command from a local page of a program
// without a manifest of its own). An admitted or refused call's command name is the call field
// after the key.
Admission admit_call(const CallToAdmit& call, std::string_view key, const AdmissionPolicy& policy,
                     std::mutex& lock);

}  // namespace vumak::shell
