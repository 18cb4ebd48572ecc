// The two command-line sign-in modes, main's first step: report the shared sign-in, or end it,
// then exit without opening a window. Both act whatever VUMAK_SHARED_SIGNIN says.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "signin_error.h"

namespace vumak::signin {

enum class SigninMode : std::uint8_t { None, State, SignOut };

// Whole arguments anywhere, argument 0 included; the state mode wins over the sign-out.
SigninMode signin_mode_of(std::span<const std::string> args);

// "signed in" or "signed out"; a keyring failure reads as signed out.
std::string_view signin_state_mode();

// Whether a record existed; Busy or NoVault otherwise.
std::expected<bool, SigninError> signout_mode();

// Runs the mode that `args` name and ends the process (0, or 2 after a failed sign-out);
// returns only when they name none.
void run_signin_modes(std::span<const std::string> args);

}  // namespace vumak::signin
