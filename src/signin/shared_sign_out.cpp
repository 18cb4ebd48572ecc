#include "shared_sign_out.h"

#include "device_lock.h"
#include "shared_record.h"
#include "signed_out_marker.h"
#include "vault.h"

namespace vumak::signin {

std::expected<bool, SigninError> shared_sign_out(SharedSignin& signin) {
  auto lock = device_lock_acquire(signin.dir, signin.lock_timeout);
  if (!lock) return std::unexpected(to_signin_error(lock.error()));

  const auto record = load_shared_record(signin);
  if (!record) return std::unexpected(SigninError::NoVault);
  // The platform's answer does not matter: the record goes either way.
  if (*record) logout_everywhere(signin.client, (*record)->refresh_token);
  // Also without a record, so that a text that no longer reads as one goes too.
  if (!vault_clear(signin.target)) return std::unexpected(SigninError::NoVault);
  write_signed_out_at(signin.dir);
  return record->has_value();
}

}  // namespace vumak::signin
