/*
 * Answers the page's commands: a call's name is looked up in a fixed table, and the row found
 * decides where its body runs. An index from name length to rows is built at compile time, so a
 * lookup compares only names of equal length. invoke_handler answers a Main row before it returns;
 * for a Task row it first converts the payload on the main thread, then moves the call into a task
 * that answers through the call's resolver. A row's body is either a plain function or a
 * coroutine, and the two are spawned differently.
 */
#include "dispatcher.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "app_window.h"
#include "args.h"
#include "gate.h"
#include "signin_commands.h"
#include "speech.h"
#include "update.h"
#include "vumak/shell/runtime.h"
#include "windows.h"

namespace vumak::app {
namespace {

// One row per command. A name without a row is left to the shell, which answers
// "Command <name> not found".
constexpr CommandRow commands[] = {
    {"tts_available", RunsOn::Main, tts_available_command},
    {"tts_speak", RunsOn::Main, tts_speak_command},
    {"tts_stop", RunsOn::Main, tts_stop_command},
    {"vumak_app_ready", RunsOn::Main, app_ready_command},
    {"vumak_gate_open", RunsOn::Main, gate_command},
    {"vumak_gate_show", RunsOn::Main, gate_command},
    {"vumak_open_app_window", RunsOn::Main, open_app_window_command},
    {"vumak_update_begin", RunsOn::Main, update_begin_command},
    {"vumak_update_chunk", RunsOn::Main, update_chunk_command},
    {"vumak_update_install", RunsOn::Main, update_install_command},
    {"vumak_window_ctl", RunsOn::Task, window_ctl_command},
    {"vumak_open_window", RunsOn::Task, open_window_command},
    {"vumak_signin_state", RunsOn::Main, signin::signin_state_command},
    {"vumak_signin_mint", RunsOn::Task, nullptr, signin::signin_mint_command},
    {"vumak_signin_share", RunsOn::Task, nullptr, signin::signin_share_command},
    {"vumak_signin_forget", RunsOn::Task, nullptr, signin::signin_forget_command},
    {"vumak_signin_forget_here", RunsOn::Task, nullptr, signin::signin_forget_here_command},
};

// Names are matched by length first, then compared in full: rows grouped by name length.
constexpr std::size_t longest_name =
    std::ranges::max(commands, {}, [](const CommandRow& r) { return r.name.size(); }).name.size();

struct LengthIndex {
  std::array<std::size_t, std::size(commands)> rows{};          // row numbers by length
  // Entry n is where the rows of length n start and entry n + 1 is where they end. The two extra
  // slots are for length 0 and for the end of the longest length.
  std::array<std::size_t, longest_name + 2> first_of_length{};  // into `rows`
};

constexpr LengthIndex make_index() {
  LengthIndex index;
  std::size_t next = 0;
  for (std::size_t length = 0; length <= longest_name; ++length) {
    index.first_of_length[length] = next;
    // The scan keeps table order within one length. Rows 3, 4 and 5 have names of 15 bytes and
    // three names are shorter, so entry 15 is 3 and entry 16 is 6.
    for (std::size_t row = 0; row < std::size(commands); ++row)
      if (commands[row].name.size() == length) index.rows[next++] = row;
  }
  index.first_of_length[longest_name + 1] = next;
  return index;
}

constexpr LengthIndex by_length = make_index();

constexpr bool names_unique() {
  for (std::size_t i = 0; i < std::size(commands); ++i)
    for (std::size_t j = i + 1; j < std::size(commands); ++j)
      if (commands[i].name == commands[j].name) return false;
  return true;
}
static_assert(names_unique(), "a command is listed twice in the dispatcher table");

constexpr bool one_body_each() {
  for (const CommandRow& row : commands) {
    // Equal here means that both bodies are null or both are set.
    if ((row.run == nullptr) == (row.awaits == nullptr)) return false;
    // The Main branch of invoke_handler calls `run` without a null check, so an awaiting row has
    // to be a Task row.
    if (row.awaits != nullptr && row.runs_on != RunsOn::Task) return false;
  }
  return true;
}
#ifndef VUMAK_SANITIZED
static_assert(one_body_each(), "a row needs one body, and only a task may await");
#endif

// The task of an awaiting body: the page is answered once the body has come to its end.
shell::Task<void> answer_when_done(shell::Task<CommandResult> (*body)(shell::Invoke&),
                                   shell::Invoke call) {
  // The body gets a reference to `call`, which stays alive across a suspension because a by-value
  // parameter lives in the coroutine's frame.
  CommandResult result = co_await body(call);
  call.resolver.respond(std::move(result));
}

}  // namespace

std::span<const CommandRow> command_table() { return commands; }

const CommandRow* find_command(std::string_view name) {
  // Has to come first: a longer name would index past the end of first_of_length.
  if (name.size() > longest_name) return nullptr;
  const std::size_t end = by_length.first_of_length[name.size() + 1];
  for (std::size_t i = by_length.first_of_length[name.size()]; i < end; ++i) {
    const CommandRow& row = commands[by_length.rows[i]];
    if (row.name == name) return &row;
  }
  return nullptr;
}

bool invoke_handler(shell::Invoke& call) {
  const CommandRow* row = find_command(call.command);
  if (row == nullptr) return false;
  if (row->runs_on == RunsOn::Main) {
    call.resolver.respond(row->run(call));
    return true;
  }
  // The task reads its arguments on a worker: convert the page's value here, on the main thread.
  if (auto converted = call.payload.materialize(); !converted) {
    // Still true after a rejection: the call has its answer and must not go on to the shell.
    call.resolver.reject(Args(call).invalid("payload", converted.error()));
    return true;
  }
  if (row->awaits != nullptr) {
    shell::runtime().spawn(answer_when_done(row->awaits, std::move(call)));
    return true;
  }
  // The lambda owns the call, since the caller's object is moved from here, and it is `mutable`
  // because `run` takes a non-const reference.
  shell::runtime().spawn(
      [run = row->run, call = std::move(call)]() mutable { call.resolver.respond(run(call)); });
  return true;
}

}  // namespace vumak::app
