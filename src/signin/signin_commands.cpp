/*
 * Serves the page's requests to query, create and drop the shared sign-in record. A request enters
 * through a dispatcher row, which reads its arguments and hands them to a body; the body tests the
 * on/off switch and awaits a job on the blocking pool, where the context is built anew. Mint and
 * adopt replace the record under the device lock, while forget leaves the removal to
 * shared_sign_out. Errors stay SigninError values inside the jobs and become code words on the way
 * to the page. The state query has no job and reads the record on the calling thread.
 */
#include "signin_commands.h"

#include <optional>
#include <string_view>
#include <utility>

#include "args.h"
#include "device_lock.h"
#include "last_seen.h"
#include "own_page.h"
#include "shared_dir.h"
#include "shared_record.h"
#include "shared_sign_out.h"
#include "sign_out_propagation.h"
#include "signed_out_marker.h"
#include "signed_out_window.h"
#include "signin_client.h"
#include "signin_context.h"
#include "signin_log.h"
#include "signin_switch.h"
#include "vault.h"
#include "vumak/settings.h"
#include "vumak/shell/args.h"
#include "vumak/shell/runtime.h"
#include "vumak/url/unicode.h"

namespace vumak::signin {
namespace {

// These two words reach the page without passing through SigninError: one for a caller turned away
// before a job began, one for a job that ended without a result.
constexpr std::string_view not_own_page = "no";
constexpr std::string_view job_lost = "worker";

// The session's refresh token becomes the new shared record; its access token is not kept.
std::expected<bool, SigninError> store_session(SharedSignin& signin, const ClientSession& session) {
  const auto record = shared_record_new(session.user_id, session.refresh_token);
  // Values that form no valid record give the same code as a failed keyring write, so the page
  // cannot tell the two apart.
  if (!record) return std::unexpected(SigninError::NoVault);
  if (!vault_store(signin.target, shared_record_to_json(*record))) {
    return std::unexpected(SigninError::NoVault);
  }
  // True means written; a false answer to mint or share comes from the switch being off.
  return true;
}

// Mint and adopt: the context is dropped before the job's log line.
template <class Steps>
std::expected<bool, SigninError> record_job(const std::filesystem::path& dir, std::string_view name,
                                            Steps steps) {
  // The lock that the steps take is a local of theirs, so it goes first, then the context, and the
  // log is written with neither held.
  std::expected<bool, SigninError> result = [&] {
    SharedSignin signin = make_shared_signin(dir);
    return steps(signin);
  }();
  if (result) {
    signin_log(std::string(name) + ": shared record written");
  } else {
    signin_log(std::string(name) + ": " + std::string(code_word(result.error())));
  }
  return result;
}

bool blank(std::string_view text) { return text::trim_white_space(text).empty(); }

// What the page is told of a job's end.
template <class T>
std::expected<T, std::string> job_answer(shell::JobResult<std::expected<T, SigninError>> done) {
  // The outer layer says whether the pool delivered a result, the inner one whether the job
  // succeeded; the inner one may be read only after the outer test.
  if (!done) return std::unexpected(std::string(job_lost));
  if (!*done) return std::unexpected(std::string(code_word(done->error())));
  return **done;
}

// Mint and share: the own-page check, the switch, then the job on the blocking pool.
template <class Job>
shell::Task<CommandResult> run_record_job(app::Caller caller, Job job) {
  // The page check precedes the switch, so a foreign page gets "no" whether shared sign-in is on
  // or off. Caller and job are taken by value to live in the coroutine's frame across the
  // suspension.
  if (!app::is_own_page(caller)) co_return std::unexpected(std::string(not_own_page));
  // Being off is an answer, not an error: no job starts and the keyring is left alone.
  if (!shared_signin_enabled()) co_return false;
  // The closure owns both the directory and the job, so the pool thread refers to nothing in this
  // frame.
  auto work = [dir = shared_dir(), job = std::move(job)] { return job(dir); };
  auto done = co_await shell::runtime().blocking(std::move(work));
  co_return job_answer(std::move(done));
}

}  // namespace

// The access token mints a ticket, the ticket is exchanged for a new session, and that session's
// refresh token is stored. The write comes last, so an earlier failure leaves the old record in
// place. Unlike at the start decision, a refusal by the API does not delete it.
std::expected<bool, SigninError> mint_shared_record(const std::filesystem::path& dir,
                                                    const std::string& access) {
  return record_job(dir, "mint", [&](SharedSignin& signin) -> std::expected<bool, SigninError> {
    // Tested before the lock, so a blank token fails at once, without a wait or a network call.
    if (blank(access)) return std::unexpected(SigninError::BadToken);
    // Held until the lambda returns, across both client calls and the write; the two calls can
    // therefore keep other users of the lock waiting.
    const auto lock = device_lock_acquire(dir, signin.lock_timeout);
    if (!lock) return std::unexpected(to_signin_error(lock.error()));
    // The token as the page gave it, blanks and all.
    const auto ticket = mint_ticket(signin.client, access);
    if (!ticket) return std::unexpected(to_signin_error(ticket.error()));
    const auto session = exchange_ticket(signin.client, *ticket);
    if (!session) return std::unexpected(to_signin_error(session.error()));
    return store_session(signin, *session);
  });
}

// The second half of mint: the page already has a ticket, so only the exchange and the write
// remain.
std::expected<bool, SigninError> adopt_shared_record(const std::filesystem::path& dir,
                                                     const std::string& ticket) {
  return record_job(dir, "adopt", [&](SharedSignin& signin) -> std::expected<bool, SigninError> {
    if (blank(ticket)) return std::unexpected(SigninError::BadTicket);
    const auto lock = device_lock_acquire(dir, signin.lock_timeout);
    if (!lock) return std::unexpected(to_signin_error(lock.error()));
    const auto session = exchange_ticket(signin.client, ticket);
    if (!session) return std::unexpected(to_signin_error(session.error()));
    return store_session(signin, *session);
  });
}

std::expected<bool, SigninError> forget_shared_record(const std::filesystem::path& dir) {
  const auto result = [&] {
    SharedSignin signin = make_shared_signin(dir);
    return shared_sign_out(signin);
  }();
  if (!result) {
    signin_log("forget: " + std::string(code_word(result.error())));
  } else {
    // False is a success too: there was nothing to remove.
    signin_log(*result ? "forget: record removed" : "forget: no record");
  }
  return result;
}

// False has two sources that callers cannot tell apart: the switch is off, or no record existed.
shell::Task<std::expected<bool, std::string>> forget_shared_signin() {
  if (!shared_signin_enabled()) co_return false;
  auto work = [dir = shared_dir()] { return forget_shared_record(dir); };
  auto done = co_await shell::runtime().blocking(std::move(work));
  co_return job_answer(std::move(done));
}

CommandResult vumak_signin_state(const app::Caller& caller) {
  if (!app::is_own_page(caller)) return std::unexpected(std::string(not_own_page));
  bool signed_in = false;
  if (shared_signin_enabled()) {
    const SharedSignin signin = make_shared_signin(shared_dir());
    const auto record = load_shared_record(signin);
    // An expected around an optional: a failed read and an absent record both give false, so a
    // keyring failure is not reported as an error here.
    signed_in = record && record->has_value();
  }
  return nlohmann::json{{"signed_in", signed_in}};
}

shell::Task<CommandResult> vumak_signin_mint(app::Caller caller, std::string access) {
  // Not a coroutine itself: the token moves into the closure, so the returned task does not depend
  // on this function's parameters.
  return run_record_job(std::move(caller),
                        [access = std::move(access)](const std::filesystem::path& dir) {
                          return mint_shared_record(dir, access);
                        });
}

shell::Task<CommandResult> vumak_signin_share(app::Caller caller, std::string ticket) {
  return run_record_job(std::move(caller),
                        [ticket = std::move(ticket)](const std::filesystem::path& dir) {
                          return adopt_shared_record(dir, ticket);
                        });
}

shell::Task<CommandResult> vumak_signin_forget() {
  auto forgot = co_await forget_shared_signin();
  if (!forgot) co_return std::unexpected(std::move(forgot.error()));
  co_return *forgot;
}

shell::Task<CommandResult> vumak_signin_forget_here(app::Caller caller) {
  if (!app::is_own_page(caller)) co_return std::unexpected(std::string(not_own_page));
  bool forgot = false;
  {
    // The stamp that this sign-out writes is this command's to react to, not the check's.
    const OwnSignOut own;
    auto result = co_await forget_shared_signin();
    // After a failed forget the command stops here: the last seen stamp is not raised, the cookies
    // stay and no page is loaded.
    if (!result) co_return std::unexpected(std::move(result.error()));
    // False does not stop the rest; this app's own data is cleared even when no record existed or
    // the switch is off.
    forgot = *result;
    // Must run while the guard still stands: otherwise a check in between could take this stamp
    // for news and clear and navigate a second time.
    raise_last_seen(read_signed_out_at(shared_dir()));
  }
  signin_log("forget: this app clears its cookies now");
  // As after a sign-out elsewhere: the start address loads once the clearing has ended, so
  // that it never sees the old session's storage.
  [[maybe_unused]] const bool sent =
      clear_browsing_data_then_navigate(caller.window, std::string(settings::panel_url));
  co_return forgot;
}

CommandResult signin_state_command(shell::Invoke& call) {
  auto caller = app::read_caller(call);
  if (!caller) return std::unexpected(caller.error());
  return vumak_signin_state(*caller);
}

// The call is held by reference only, so what the body needs is read from it before the first
// suspension and moved into the task.
shell::Task<CommandResult> signin_mint_command(shell::Invoke& call) {
  auto caller = app::read_caller(call);
  if (!caller) co_return std::unexpected(caller.error());
  auto access = shell::Args(call).required_text("access");
  if (!access) co_return std::unexpected(access.error());
  auto mint = vumak_signin_mint(std::move(*caller), std::move(*access));
  co_return co_await std::move(mint);
}

shell::Task<CommandResult> signin_share_command(shell::Invoke& call) {
  auto caller = app::read_caller(call);
  if (!caller) co_return std::unexpected(caller.error());
  auto ticket = shell::Args(call).required_text("ticket");
  if (!ticket) co_return std::unexpected(ticket.error());
  auto share = vumak_signin_share(std::move(*caller), std::move(*ticket));
  co_return co_await std::move(share);
}

shell::Task<CommandResult> signin_forget_command(shell::Invoke&) { return vumak_signin_forget(); }

// Only the caller is read; the body keeps it, because its window is needed after the forget has
// ended.
shell::Task<CommandResult> signin_forget_here_command(shell::Invoke& call) {
  auto caller = app::read_caller(call);
  if (!caller) co_return std::unexpected(caller.error());
  auto forget_here = vumak_signin_forget_here(std::move(*caller));
  co_return co_await std::move(forget_here);
}

}  // namespace vumak::signin
