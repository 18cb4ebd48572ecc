// The command dispatcher: the program's own page commands by name, each a row of the table in
// dispatcher.cpp (name, where it runs, a small function that reads the arguments and calls
// the body).
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "vumak/shell/channel.h"
#include "vumak/shell/runtime.h"

namespace vumak::app {

using CommandResult = std::expected<nlohmann::json, std::string>;

enum class RunsOn : std::uint8_t {
  Main,  // inside invoke_handler, on the main thread, answered before it returns
  Task,  // in a task on the async run time, which reads the arguments and answers
};

// Each row has one body: `run` answers when it returns; `awaits`, for a task, answers once the
// blocking job that it awaits has ended, and holds no worker meanwhile.
struct CommandRow {
  std::string_view name;
  RunsOn runs_on;
  CommandResult (*run)(shell::Invoke& call) = nullptr;
  shell::Task<CommandResult> (*awaits)(shell::Invoke& call) = nullptr;
};

std::span<const CommandRow> command_table();

// The row of exactly this name (case-sensitive, no trimming, no prefixes), or null.
const CommandRow* find_command(std::string_view name);

// True when the name is a command of the table: the call is answered now, or by its task.
// False leaves the call to the shell, which answers "Command <name> not found".
bool invoke_handler(shell::Invoke& call);

}  // namespace vumak::app
