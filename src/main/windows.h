// The window commands: vumak_window_ctl changes the calling window, vumak_open_window opens a
// further window on an https page of the own host or brings a window of that label forward.
// Both run as tasks; the shell carries each window operation over to the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "vumak/shell/app.h"
#include "vumak/shell/channel.h"
#include "vumak/shell/window.h"

namespace vumak::app {

using CommandResult = std::expected<nlohmann::json, std::string>;

// Defaults and bounds of a requested size, in logical pixels.
struct SizeBounds {
  double default_width;
  double default_height;
  double min_width;
  double max_width;
  double min_height;
  double max_height;
};

inline constexpr SizeBounds window_ctl_size{1280, 800, 320, 7680, 240, 4320};
inline constexpr SizeBounds open_window_size{1280, 800, 480, 7680, 360, 4320};

// The default when not given, raised to the lower bound, then lowered to the upper one.
shell::LogicalSize bounded_size(const SizeBounds& bounds, std::optional<double> width,
                                std::optional<double> height);

inline constexpr std::string_view default_window_label = "vumak-game";
inline constexpr std::size_t max_window_label = 48;
// The platform's name in Persian script.
inline constexpr std::string_view default_window_title = "ووماک";

// Keeps only ASCII letters, digits, "_" and "-", at most 48 of them; "vumak-game" when none
// is kept or no label is given.
std::string further_window_label(std::optional<std::string_view> label);

enum class WindowOp : std::uint8_t { Size, Close, Front, Framed, Frameless, Maximize, Fullscreen };

// Exact, case-sensitive match of the whole text.
std::optional<WindowOp> window_op(std::string_view op);

// The address a further window loads: `address` as URL parsing normalises it, when it is https
// on the host of `panel_url`; else the command's error text.
std::expected<std::string, std::string> further_window_address(std::string_view address,
                                                               std::string_view panel_url);

// Bodies, with their arguments read.
CommandResult vumak_window_ctl(const shell::Window& window, std::string_view op,
                               std::optional<double> width, std::optional<double> height);
CommandResult vumak_open_window(shell::App& app, std::string_view address,
                                std::optional<double> width, std::optional<double> height,
                                const std::optional<std::string>& label,
                                const std::optional<std::string>& title);

// Dispatcher rows (tasks): read the shell's and the page's arguments in order, run the body.
CommandResult window_ctl_command(shell::Invoke& call);
CommandResult open_window_command(shell::Invoke& call);

}  // namespace vumak::app
