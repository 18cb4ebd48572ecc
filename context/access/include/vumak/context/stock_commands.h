// The webview application shell's stock commands as the access tables see them: their names
// and default-set membership come from the shell's own table, from which both the area
// permission manifests and the grant table's "plugin:" keys are built.
#pragma once

#include <string>
#include <string_view>

#include "vumak/shell/stock.h"

namespace vumak::context {

using StockCommand = shell::StockName;

// Grouped by area in `stock_areas` order; within an area, default-set commands first.
inline constexpr const auto& stock_commands = shell::stock_names;
inline constexpr const auto& stock_areas = shell::stock_areas;
inline constexpr const auto& core_default_set_order = shell::core_default_set_order;
inline constexpr std::string_view stock_command_prefix = shell::stock_command_prefix;

inline std::string stock_command_name(std::string_view area, std::string_view command) {
  return shell::stock_command_name(area, command);
}
inline std::string stock_command_name(const StockCommand& c) {
  return stock_command_name(c.area, c.command);
}

}  // namespace vumak::context
