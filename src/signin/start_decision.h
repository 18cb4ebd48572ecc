// The start decision: the page that the main window opens first, the shared session's hand-off
// page or the start address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vumak::signin {

// Why the application signs in by itself.
enum class OwnSigninReason : std::uint8_t {
  NoRecord,  // no valid shared record in the keyring
  Refused,   // the API answered 401 or 403; the stored record has been deleted
  Offline,   // the refresh or the ticket request failed in any other way
  Busy,      // the device lock was not taken within the time-out
  NoVault,   // the keyring failed, or the refreshed values form no valid record
};

constexpr std::string_view code_word(OwnSigninReason reason) {
  switch (reason) {
    case OwnSigninReason::NoRecord:
      return "no-record";
    case OwnSigninReason::Refused:
      return "refused";
    case OwnSigninReason::Offline:
      return "offline";
    case OwnSigninReason::Busy:
      return "busy";
    case OwnSigninReason::NoVault:
      return "no-vault";
  }
  return "no-record";
}

// Runs once on the main thread before the main window exists, and blocks it. Gives the hand-off
// address when the shared record turns into a ticket, else a copy of `start_address`. Logs one
// line, and sets LAST_SEEN_SIGNED_OUT_AT while shared sign-in is on.
std::string decide_start_page(std::string_view start_address);

}  // namespace vumak::signin
