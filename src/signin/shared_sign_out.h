// The shared sign-out: ends the session at the platform, deletes the shared record and tells
// the user's other desktop applications through the signed-out marker.
#pragma once

#include <expected>

#include "signin_context.h"
#include "signin_error.h"

namespace vumak::signin {

// Whether a record existed before; Busy (the lock) or NoVault (the keyring) otherwise, and then
// the marker is not written. Blocking; holds the device lock throughout.
std::expected<bool, SigninError> shared_sign_out(SharedSignin& signin);

}  // namespace vumak::signin
