// The sign-in page commands: the state query, and mint, share, forget and forget-here with the
// blocking jobs behind them. Their errors are the sign-in code words.
#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "args.h"
#include "signin_error.h"
#include "vumak/shell/channel.h"
#include "vumak/shell/runtime.h"
#include "vumak/shell/window.h"

namespace vumak::signin {

using CommandResult = std::expected<nlohmann::json, std::string>;

// Bodies, with their arguments read. The state query runs on the main thread and blocks it for
// the keyring read; the others run in a task and await their job on the blocking pool, holding
// no worker while it runs.
CommandResult vumak_signin_state(const app::Caller& caller);
shell::Task<CommandResult> vumak_signin_mint(app::Caller caller, std::string access);
shell::Task<CommandResult> vumak_signin_share(app::Caller caller, std::string ticket);
shell::Task<CommandResult> vumak_signin_forget();
shell::Task<CommandResult> vumak_signin_forget_here(app::Caller caller);

// The blocking jobs. Each builds its own context on `dir`, takes the device lock only for its
// own steps and logs one line.
std::expected<bool, SigninError> mint_shared_record(const std::filesystem::path& dir,
                                                    const std::string& access);
std::expected<bool, SigninError> adopt_shared_record(const std::filesystem::path& dir,
                                                     const std::string& ticket);
std::expected<bool, SigninError> forget_shared_record(const std::filesystem::path& dir);

// The forget shared by both forget commands: false while shared sign-in is off, else the job's
// answer; errors as their code words ("worker" when the job ended without one).
shell::Task<std::expected<bool, std::string>> forget_shared_signin();

// Dispatcher rows: read the shell's and the page's arguments, run the body.
CommandResult signin_state_command(shell::Invoke& call);
shell::Task<CommandResult> signin_mint_command(shell::Invoke& call);
shell::Task<CommandResult> signin_share_command(shell::Invoke& call);
shell::Task<CommandResult> signin_forget_command(shell::Invoke& call);
shell::Task<CommandResult> signin_forget_here_command(shell::Invoke& call);

}  // namespace vumak::signin
