// Finds a stock command's row and runs its body.
#include <cstddef>
#include <iterator>

#include "vumak/shell/channel.h"
#include "vumak/shell/stock.h"

namespace vumak::shell {
namespace {

// Pairs each row with the later ones only. Area and command must both match to count as a
// duplicate, so two areas may share a command name. find_stock_command returns the first match, so
// a second such row could never run.
constexpr bool names_unique_within_area() {
  for (std::size_t i = 0; i < std::size(stock_table); ++i)
    for (std::size_t j = i + 1; j < std::size(stock_table); ++j)
      if (stock_table[i].area == stock_table[j].area &&
          stock_table[i].command == stock_table[j].command)
        return false;
  return true;
}
static_assert(names_unique_within_area(), "a stock command listed twice");

constexpr bool default_set_served() {
  for (const StockRow& row : stock_table)
    if (row.in_default_set && row.handler == nullptr) return false;
  return true;
}
#ifndef VUMAK_SANITIZED
static_assert(default_set_served(), "a default-set command without a body");
#endif

}  // namespace

// The pointer leads into stock_table itself, so the caller frees nothing; null means that no row
// matches.
const StockRow* find_stock_command(std::string_view area, std::string_view command) {
  for (const StockRow& row : stock_table)
    if (row.area == area && row.command == command) return &row;
  return nullptr;
}

void run_stock_command(std::string_view area, std::string_view command, Invoke& call) {
  const StockRow* row = find_stock_command(area, command);
  // A row may lack a handler; the page then gets the same rejection as for an unknown command.
  if (row == nullptr || row->handler == nullptr) {
    call.resolver.reject(not_found_text(command));
    return;
  }
  call.resolver.respond(row->handler(call));
}

}  // namespace vumak::shell
