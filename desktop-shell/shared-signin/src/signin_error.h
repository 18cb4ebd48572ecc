#pragma once

#include <cstdint>
#include <string_view>

#include "device_lock.h"
#include "signin_client.h"

namespace vumak::signin {

// Why a sign-in job or the shared sign-out failed. Each value is shown as one code word, which is
// both the page's error answer and the word in the log line. The last four are the fixed words of
// the "other" failures.
enum class SigninError : std::uint8_t {
  Busy,         // any LockError
  Refused,      // NetError::Refused
  NoVault,      // the keyring failed, or the API's values do not form a valid record
  BadToken,     // an empty access token
  BadTicket,    // an empty ticket
  Unavailable,  // NetError::Unavailable
  BadReply,     // NetError::BadReply
};

constexpr std::string_view code_word(SigninError e) {
  switch (e) {
    case SigninError::Busy: return "busy";
    case SigninError::Refused: return "refused";
    case SigninError::NoVault: return "no-vault";
    case SigninError::BadToken: return "bad-token";
    case SigninError::BadTicket: return "bad-ticket";
    case SigninError::Unavailable: return "unavailable";
    case SigninError::BadReply: return "bad-reply";
  }
  return "unavailable";
}

constexpr SigninError to_signin_error(NetError e) {
  switch (e) {
    case NetError::Refused: return SigninError::Refused;
    case NetError::Unavailable: return SigninError::Unavailable;
    case NetError::BadReply: return SigninError::BadReply;
  }
  return SigninError::Unavailable;
}

// Both lock failures look the same to every caller.
constexpr SigninError to_signin_error(const LockError&) { return SigninError::Busy; }

}  // namespace vumak::signin
