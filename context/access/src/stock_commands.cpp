#include "vumak/context/stock_commands.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace vumak::context {
namespace {

struct AreaCounts {
  std::string_view area;
  std::size_t commands;
  std::size_t in_default_set;
};

// The sizes the area manifests are made to; a slip in the table fails the build, not a test.
constexpr AreaCounts expected_counts[] = {
    {"app", 15, 8},      {"event", 4, 4},  {"image", 5, 5},    {"menu", 22, 22},   {"path", 8, 8},
    {"resources", 1, 1}, {"tray", 12, 12}, {"webview", 18, 4}, {"window", 78, 28},
};

constexpr bool counts_hold() {
  for (const AreaCounts& want : expected_counts) {
    std::size_t all = 0;
    std::size_t in_default = 0;
    for (const StockCommand& c : stock_commands) {
      if (c.area != want.area) continue;
      ++all;
      if (c.in_default_set) ++in_default;
    }
    if (all != want.commands || in_default != want.in_default_set) return false;
  }
  return std::size(stock_commands) == 163;
}

// Areas appear as contiguous runs in `stock_areas` order, default-set commands first.
constexpr bool grouped_by_area() {
  std::size_t area_index = 0;
  bool past_default = false;
  for (std::size_t i = 0; i < std::size(stock_commands); ++i) {
    const StockCommand& c = stock_commands[i];
    if (c.area != stock_areas[area_index]) {
      ++area_index;
      if (area_index == stock_areas.size() || c.area != stock_areas[area_index]) return false;
      past_default = false;
    }
    if (!c.in_default_set) past_default = true;
    if (past_default && c.in_default_set) return false;
  }
  return area_index + 1 == stock_areas.size();
}

static_assert(counts_hold(), "stock command counts per area");
static_assert(grouped_by_area(), "stock commands grouped by area, default set first");

}  // namespace

}  // namespace vumak::context
