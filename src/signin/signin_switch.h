// Whether shared sign-in is on for this process: VUMAK_SHARED_SIGNIN, read anew at each use.
#pragma once

namespace vumak::signin {

// On unless VUMAK_SHARED_SIGNIN, trimmed of Unicode white space, is exactly "0".
bool shared_signin_enabled();

// The same rule for a value of the variable; nullptr stands for unset.
bool shared_signin_enabled_by(const char* value);

}  // namespace vumak::signin
