// Screens as pages see them: physical pixels (GDK's application pixels times the scale
// factor), monitors with their work areas, and the pointer. Any thread; the work runs on the
// main thread, on the default display.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vumak/shell/error.h"

namespace vumak::shell {

struct PhysicalSize {
  int width = 0;
  int height = 0;
};

struct PhysicalPosition {
  int x = 0;
  int y = 0;
};

struct Monitor {
  std::optional<std::string> name;  // the output's model, when the display names one
  PhysicalPosition position;
  PhysicalSize size;
  PhysicalPosition work_area_position;
  PhysicalSize work_area_size;
  double scale_factor = 1;
};

std::expected<std::vector<Monitor>, Error> available_monitors();
// The display's primary monitor; GDK names the first one when none is marked primary.
std::expected<std::optional<Monitor>, Error> primary_monitor();
// The monitor whose area holds the point, in physical pixels; none when no monitor does.
std::expected<std::optional<Monitor>, Error> monitor_from_point(double x, double y);
// The pointer on the screen, in physical pixels.
std::expected<PhysicalPosition, Error> cursor_position();

}  // namespace vumak::shell
