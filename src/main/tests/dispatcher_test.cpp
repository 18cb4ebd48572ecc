#include "dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "vumak/context/grant_table.h"
#include "vumak/context/permission_manifest.h"
#include "vumak/shell/stock.h"
#include "vumak/url/url.h"

namespace vumak::app {
namespace {

TEST(Dispatcher, EveryRowIsFoundByItsExactName) {
  ASSERT_FALSE(command_table().empty());
  for (const CommandRow& row : command_table()) {
    const CommandRow* found = find_command(row.name);
    ASSERT_NE(found, nullptr) << row.name;
    EXPECT_EQ(found, &row);
    EXPECT_NE(row.run == nullptr, row.awaits == nullptr) << row.name;  // one body
    if (row.awaits != nullptr) {
      EXPECT_EQ(row.runs_on, RunsOn::Task) << row.name;
    }
    // Each command has its permissions, so the grant table can admit it.
    EXPECT_NE(
        std::find(context::app_acl_commands.begin(), context::app_acl_commands.end(), row.name),
        context::app_acl_commands.end())
        << row.name;
  }
}

// Every stock key the grant table admits reaches a body of the shell's table.
TEST(Dispatcher, EveryGrantedStockCommandHasABody) {
  const context::AccessTables access = context::build_access_tables();
  std::size_t stock_keys = 0;
  for (const auto& [key, entries] : access.grants) {
    if (!key.starts_with(shell::stock_command_prefix)) continue;
    ++stock_keys;
    const std::string_view name = std::string_view(key).substr(shell::stock_command_prefix.size());
    const std::size_t bar = name.find('|');
    ASSERT_NE(bar, std::string_view::npos) << key;
    const std::string_view area = name.substr(0, bar);
    const shell::StockRow* row = shell::find_stock_command(area, name.substr(bar + 1));
    ASSERT_NE(row, nullptr) << key;
    EXPECT_TRUE(row->in_default_set) << key;
    EXPECT_NE(row->handler, nullptr) << key;
  }
  EXPECT_EQ(stock_keys, 92u);
  // And the other way: what the table serves is granted, nothing else of it is.
  for (const shell::StockRow& row : shell::stock_table) {
    const std::string key = shell::stock_command_name(row.area, row.command);
    EXPECT_EQ(access.grants.contains(key), row.in_default_set) << key;
  }
}

TEST(Dispatcher, NamesMatchOnlyExactly) {
  for (const char* name : {
           "tts_Stop",          // case differs
           "tts_stop ",         // trailing blank
           " vumak_gate_open",  // leading blank
           "vumak_gate",        // a prefix of a name
           "vumak_gate_open_",  // a name with more behind it
           "VUMAK_APP_READY",
           "xelo_devtools",  // permitted, but no command of ours
           "xelo_private_window",
           "xelo_set_options",
           "",
           "plugin:app|version",  // stock names never reach the dispatcher's table
           "vumak_open_app_window_and_some_more_letters",
       }) {
    EXPECT_EQ(find_command(name), nullptr) << '"' << name << '"';
  }
}

// The command table as the program's design gives it: every name and where its body runs.
TEST(Dispatcher, TheTableHoldsExactlyTheseCommands) {
  struct Row {
    std::string_view name;
    RunsOn runs_on;
  };
  constexpr RunsOn main = RunsOn::Main, task = RunsOn::Task;
  const Row rows[] = {
      {"tts_available", main},
      {"tts_speak", main},
      {"tts_stop", main},
      {"vumak_gate_open", main},
      {"vumak_gate_show", main},
      {"vumak_app_ready", main},
      {"vumak_open_app_window", main},
      {"vumak_update_begin", main},
      {"vumak_update_chunk", main},
      {"vumak_update_install", main},
      {"vumak_window_ctl", task},
      {"vumak_open_window", task},
      {"vumak_signin_state", main},
      {"vumak_signin_mint", task},
      {"vumak_signin_share", task},
      {"vumak_signin_forget", task},
      {"vumak_signin_forget_here", task},
  };
  ASSERT_EQ(command_table().size(), std::size(rows));
  for (const Row& want : rows) {
    const CommandRow* row = find_command(want.name);
    ASSERT_NE(row, nullptr) << want.name;
    EXPECT_EQ(row->runs_on, want.runs_on) << want.name;
  }
}

TEST(Dispatcher, AnUnknownNameIsLeftToTheShell) {
  shell::Invoke call;
  call.command = "xelo_devtools";
  EXPECT_FALSE(invoke_handler(call));
  EXPECT_EQ(call.command, "xelo_devtools");  // untouched
}

}  // namespace
}  // namespace vumak::app
