#include "vumak/shell/monitor.h"

#include <gtk/gtk.h>

#include "display.h"
#include "vumak/shell/main_thread.h"

namespace vumak::shell {
namespace {

Error no_display() { return Error{ErrorKind::Display, "no display"}; }

PhysicalPosition scaled(int x, int y, int scale) { return {x * scale, y * scale}; }
PhysicalSize scaled_size(int width, int height, int scale) {
  return {width * scale, height * scale};
}

}  // namespace

Monitor monitor_of(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  Monitor m;
  if (const char* model = gdk_monitor_get_model(monitor)) m.name = model;
  m.position = scaled(area.x, area.y, scale);
  m.size = scaled_size(area.width, area.height, scale);
  m.work_area_position = scaled(work.x, work.y, scale);
  m.work_area_size = scaled_size(work.width, work.height, scale);
  m.scale_factor = scale;
  return m;
}

std::expected<std::vector<Monitor>, Error> available_monitors() {
  return call_on_main([]() -> std::expected<std::vector<Monitor>, Error> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::unexpected(no_display());
    std::vector<Monitor> all;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
        all.push_back(monitor_of(monitor));
    }
    return all;
  });
}

std::expected<std::optional<Monitor>, Error> primary_monitor() {
  return call_on_main([]() -> std::expected<std::optional<Monitor>, Error> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::unexpected(no_display());
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) return std::nullopt;
    return monitor_of(monitor);
  });
}

std::expected<std::optional<Monitor>, Error> monitor_from_point(double x, double y) {
  auto all = available_monitors();
  if (!all) return std::unexpected(all.error());
  for (const Monitor& m : *all) {
    // Half-open, as pixel areas are: a point on the right or lower edge is the next monitor's.
    if (x >= m.position.x && x < m.position.x + m.size.width && y >= m.position.y &&
        y < m.position.y + m.size.height)
      return m;
  }
  return std::nullopt;
}

std::expected<PhysicalPosition, Error> cursor_position() {
  return call_on_main([]() -> std::expected<PhysicalPosition, Error> {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return std::unexpected(Error{ErrorKind::Operation, "no pointer"});
    GdkScreen* screen = nullptr;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, &screen, &x, &y);
    GdkWindow* root = screen != nullptr ? gdk_screen_get_root_window(screen) : nullptr;
    const int scale = root != nullptr ? gdk_window_get_scale_factor(root) : 1;
    return scaled(x, y, scale);
  });
}

}  // namespace vumak::shell
