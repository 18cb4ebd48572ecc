#include "start_decision.h"

#include <expected>
#include <utility>

#include "device_lock.h"
#include "handoff_url.h"
#include "last_seen.h"
#include "shared_dir.h"
#include "shared_record.h"
#include "signed_out_marker.h"
#include "signin_client.h"
#include "signin_context.h"
#include "signin_log.h"
#include "signin_switch.h"
#include "vault.h"

namespace vumak::signin {
namespace {

// Only a 401 or 403 means the record is no good; the deletion's own failure changes nothing.
OwnSigninReason after_failed_call(SharedSignin& signin, NetError error) {
  if (error != NetError::Refused) return OwnSigninReason::Offline;
  [[maybe_unused]] const auto cleared = vault_clear(signin.target);
  return OwnSigninReason::Refused;
}

// Steps under the device lock: read the record, refresh it, store the refreshed one, mint.
std::expected<std::string, OwnSigninReason> ticket_page(SharedSignin& signin,
                                                        std::string_view start_address) {
  const auto stored = load_shared_record(signin);
  if (!stored) return std::unexpected(OwnSigninReason::NoVault);
  if (!*stored) return std::unexpected(OwnSigninReason::NoRecord);

  const auto tokens = refresh_tokens(signin.client, (*stored)->refresh_token);
  if (!tokens) return std::unexpected(after_failed_call(signin, tokens.error()));

  // The user stays the one of the stored record; token and stamp are new.
  const auto refreshed = shared_record_new((*stored)->user_id, tokens->refresh_token);
  if (!refreshed) return std::unexpected(OwnSigninReason::NoVault);
  if (!vault_store(signin.target, shared_record_to_json(*refreshed))) {
    return std::unexpected(OwnSigninReason::NoVault);
  }

  const auto ticket = mint_ticket(signin.client, tokens->token);
  if (!ticket) return std::unexpected(after_failed_call(signin, ticket.error()));
  return handoff_url(*ticket, next_path(start_address));
}

}  // namespace

std::string decide_start_page(std::string_view start_address) {
  if (!shared_signin_enabled()) {
    signin_log("start: off");
    return std::string(start_address);
  }

  SharedSignin signin = make_shared_signin(shared_dir());
  // Nothing else in the process reads or writes it yet.
  LAST_SEEN_SIGNED_OUT_AT.store(read_signed_out_at(signin.dir));

  std::expected<std::string, OwnSigninReason> page = std::unexpected(OwnSigninReason::Busy);
  if (auto lock = device_lock_acquire(signin.dir, signin.lock_timeout)) {
    page = ticket_page(signin, start_address);
    lock->release();  // before the log line, on every path
  }

  if (page) {
    signin_log("start: shared session \u2192 ticket hand-off");
    return std::move(*page);
  }
  signin_log("start: own sign-in (" + std::string(code_word(page.error())) + ")");
  return std::string(start_address);
}

}  // namespace vumak::signin
