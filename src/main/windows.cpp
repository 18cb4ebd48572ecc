#include "windows.h"

#include <algorithm>
#include <array>
#include <utility>

#include "args.h"
#include "init_script.h"
#include "own_host.h"
#include "vumak/settings.h"
#include "vumak/url/url.h"

namespace vumak::app {
namespace {

double bounded(double value, double low, double high) {
  return std::min(std::max(value, low), high);
}

bool kept_in_label(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

struct OpName {
  std::string_view name;
  WindowOp op;
};

constexpr std::array<OpName, 7> op_names{{
    {"size", WindowOp::Size},
    {"close", WindowOp::Close},
    {"front", WindowOp::Front},
    {"framed", WindowOp::Framed},
    {"frameless", WindowOp::Frameless},
    {"maximize", WindowOp::Maximize},
    {"fullscreen", WindowOp::Fullscreen},
}};

CommandResult answer(const std::expected<void, shell::Error>& done) {
  if (!done) return std::unexpected(done.error().message);
  return nullptr;
}

}  // namespace

shell::LogicalSize bounded_size(const SizeBounds& bounds, std::optional<double> width,
                                std::optional<double> height) {
  return {bounded(width.value_or(bounds.default_width), bounds.min_width, bounds.max_width),
          bounded(height.value_or(bounds.default_height), bounds.min_height, bounds.max_height)};
}

std::string further_window_label(std::optional<std::string_view> label) {
  std::string kept;
  // Every byte of a non-ASCII character is 0x80 or above, so a byte walk drops whole
  // characters.
  for (const char c : label.value_or(default_window_label)) {
    if (!kept_in_label(c)) continue;
    kept.push_back(c);
    if (kept.size() == max_window_label) break;
  }
  if (kept.empty()) return std::string(default_window_label);
  return kept;
}

std::optional<WindowOp> window_op(std::string_view op) {
  for (const OpName& entry : op_names)
    if (entry.name == op) return entry.op;
  return std::nullopt;
}

std::expected<std::string, std::string> further_window_address(std::string_view address,
                                                               std::string_view panel_url) {
  const auto wanted = parse_own_host_address(address, panel_url);
  if (wanted) return wanted->href();
  switch (wanted.error()) {
    case OwnHostRefusal::NoPanelAddress:
      return std::unexpected("vumak_open_window: no panel address");
    case OwnHostRefusal::BadAddress:
      return std::unexpected("vumak_open_window: bad address");
    case OwnHostRefusal::ForeignHost:
      break;
  }
  return std::unexpected("vumak_open_window: foreign host refused");
}

CommandResult vumak_window_ctl(const shell::Window& window, std::string_view op,
                               std::optional<double> width, std::optional<double> height) {
  const auto matched = window_op(op);
  if (!matched) return std::unexpected("vumak_window_ctl: unknown op");
  switch (*matched) {
    case WindowOp::Size: {
      // A maximised or fullscreen window would keep its size; leaving those states and
      // centring afterwards are conveniences whose errors do not matter.
      const auto size = bounded_size(window_ctl_size, width, height);
      (void)window.set_fullscreen(false);
      (void)window.unmaximize();
      if (auto resized = window.set_size(size); !resized) return answer(resized);
      (void)window.center();
      return nullptr;
    }
    case WindowOp::Close:
      return answer(window.close());
    case WindowOp::Front:
      (void)window.show();
      return answer(window.set_focus());
    case WindowOp::Framed:
      return answer(window.set_decorations(true));
    case WindowOp::Frameless:
      return answer(window.set_decorations(false));
    case WindowOp::Maximize:
      return answer(window.maximize());
    case WindowOp::Fullscreen:
      return answer(window.set_fullscreen(true));
  }
  return std::unexpected("vumak_window_ctl: unknown op");
}

CommandResult vumak_open_window(shell::App& app, std::string_view address,
                                std::optional<double> width, std::optional<double> height,
                                const std::optional<std::string>& label,
                                const std::optional<std::string>& title) {
  auto page = further_window_address(address, settings::panel_url);
  if (!page) return std::unexpected(std::move(page.error()));
  const std::string name = further_window_label(label);

  // An open window of that label is only brought forward: not navigated, resized or renamed.
  if (const auto open = app.get_window(name)) {
    (void)open->show();
    (void)open->set_focus();
    return nullptr;
  }

  const auto size = bounded_size(open_window_size, width, height);
  auto built = app.window_builder(name, shell::WindowUrl::external(std::move(*page)))
                   .title(title.value_or(std::string(default_window_title)))
                   .inner_size(size.width, size.height)
                   .focused(true)
                   .initialization_script(further_window_init_script(), true)
                   .build();
  if (!built) return std::unexpected(std::move(built.error().message));
  (void)built->set_focus();
  return nullptr;
}

CommandResult window_ctl_command(shell::Invoke& call) {
  auto window = read_window(call);
  if (!window) return std::unexpected(std::move(window.error()));
  const Args args(call);
  auto op = args.required_text("op");
  if (!op) return std::unexpected(std::move(op.error()));
  auto width = args.optional_f64("width");
  if (!width) return std::unexpected(std::move(width.error()));
  auto height = args.optional_f64("height");
  if (!height) return std::unexpected(std::move(height.error()));
  return vumak_window_ctl(*window, *op, *width, *height);
}

CommandResult open_window_command(shell::Invoke& call) {
  shell::App& app = read_application(call);
  const Args args(call);
  auto address = args.required_text("url");
  if (!address) return std::unexpected(std::move(address.error()));
  auto width = args.optional_f64("width");
  if (!width) return std::unexpected(std::move(width.error()));
  auto height = args.optional_f64("height");
  if (!height) return std::unexpected(std::move(height.error()));
  auto label = args.optional_text("label");
  if (!label) return std::unexpected(std::move(label.error()));
  auto title = args.optional_text("title");
  if (!title) return std::unexpected(std::move(title.error()));
  return vumak_open_window(app, *address, *width, *height, *label, *title);
}

}  // namespace vumak::app
