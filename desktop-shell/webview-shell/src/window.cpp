/*
 * Builds webview windows and carries calls on their handles to the GTK main thread. build()
 * reserves the label in the app's window table, then create_window assembles scripts, webview, GTK
 * window and signal connections in a WindowCore and stores it under that label. Methods that touch
 * widgets go through on_window or read_window, which refuse a closed window first. on_destroyed
 * ends the window's life: it clears `alive`, tells the handlers, removes the table entry and
 * releases the widgets, while remaining handles keep the core itself so that they can still answer
 * with an error.
 */
#include "vumak/shell/window.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "app_impl.h"
#include "display.h"
#include "vumak/shell/local_scheme.h"
#include "vumak/shell/main_thread.h"

namespace vumak::shell {
namespace {

Error closed_error() { return Error{ErrorKind::WindowClosed, "the window is closed"}; }

// Rounds to the nearest whole unit, halves away from zero: 799.4 gives 799 and 800.5 gives 801.
// The result is still in GTK's logical units; the scale factor is not applied here.
int to_pixels(double logical) { return static_cast<int>(std::lround(logical)); }

// Main thread only, as handlers are changed there without a lock. The handle shares ownership of
// the core, which must therefore already belong to a shared_ptr. A handler added during the loop
// first hears the next event.
void emit(WindowCore& core, WindowEvent::Kind kind) {
  const Window handle(core.shared_from_this());
  const WindowEvent event{kind};
  // A handler may add handlers; iterate over a copy.
  const auto handlers = core.handlers;
  for (const auto& handler : handlers) handler(handle, event);
}

void on_active_changed(GObject*, GParamSpec*, gpointer data) {
  auto& core = *static_cast<WindowCore*>(data);
  const bool active = gtk_window_is_active(core.window.get()) != FALSE;
  // The property can be notified without a change of value; comparing with the last state sent
  // keeps FocusGained and FocusLost alternating.
  if (active == core.active) return;
  core.active = active;
  emit(core, active ? WindowEvent::Kind::FocusGained : WindowEvent::Kind::FocusLost);
}

// Forgets a requested size once the window reports exactly that size. After a request for 800x600,
// an event with 640x480 leaves the request pending and one with 800x600 clears it. FALSE lets
// GTK's own handling of the event go on.
gboolean on_configured(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto& core = *static_cast<WindowCore*>(data);
  if (core.requested_size == std::pair(event->width, event->height)) core.requested_size.reset();
  return FALSE;
}

void on_destroyed(GtkWidget*, gpointer data) {
  auto& core = *static_cast<WindowCore*>(data);
  // The table entry erased below may be the last owner; without this reference the core would be
  // freed in the middle of this function.
  const auto keep = core.shared_from_this();
  // Cleared before the handlers run, so a handler that calls back through its handle gets
  // WindowClosed and does not reach a widget that is being destroyed.
  core.alive = false;
  emit(core, WindowEvent::Kind::Destroyed);
  {
    std::lock_guard lock(core.app->windows_mutex);
    auto it = core.app->windows.find(core.label);
    // Compares the pointer as well as the label, so that only this window's own entry is erased.
    if (it != core.app->windows.end() && it->second == keep) core.app->windows.erase(it);
  }
  // Signals are cut before the widgets are released below, so no callback can find the core with
  // empty pointers.
  core.on_active.disconnect();
  core.on_destroy.disconnect();
  disconnect_channel(core);
  core.on_configure.disconnect();
  // A handler that captured a Window owns this core, which in turn owns the handler. Clearing the
  // list breaks that cycle. It has to come after the Destroyed event, which still needs the
  // handlers.
  core.handlers.clear();
  core.listeners.clear();
  core.keyless = {};
  core.resources.clear();
  core.webview.reset();
  core.content.reset();
  core.window.reset();
}

// Runs `step` with the live window on the main thread; fails without waiting once the event
// loop has ended.
template <class F>
auto on_window(const std::shared_ptr<WindowCore>& core, F step) {
  using R = std::invoke_result_t<F&, WindowCore&>;
  // The step owns a reference to the core, so the core outlives the wait. `alive` is tested on the
  // main thread, where windows are also destroyed, so the window cannot vanish between the test
  // and the step.
  auto answer = call_on_main_while(core->loop, [core, step = std::move(step)]() mutable -> R {
    if (!core->alive) return std::unexpected(closed_error());
    return step(*core);
  });
  if (answer) return std::move(*answer);
  // No answer means that the step did not run. A window that is known to be closed is reported as
  // such, even when the loop has ended too.
  if (!core->alive) return R(std::unexpected(closed_error()));
  return R(std::unexpected(Error{ErrorKind::LoopEnded, "the event loop has ended"}));
}

// Runs `step`, which gives a plain value, with the live window on the main thread.
template <class F>
auto read_window(const std::shared_ptr<WindowCore>& core, F step) {
  using T = std::invoke_result_t<F&, WindowCore&>;
  // Wraps the plain value in the expected that on_window needs. The step itself cannot fail, so an
  // error here means a closed window or an ended loop.
  return on_window(core,
                   [step = std::move(step)](WindowCore& c) mutable -> std::expected<T, Error> {
                     return step(c);
                   });
}

// The window's GDK window; null until the window is first shown.
GdkWindow* native_of(WindowCore& core) {
  return gtk_widget_get_window(GTK_WIDGET(core.window.get()));
}

int scale_of(WindowCore& core) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(core.window.get()));
}

// A window that has no GDK window yet has none of the states, so the answer is false and not an
// error.
bool has_state(WindowCore& core, GdkWindowState state) {
  GdkWindow* native = native_of(core);
  return native != nullptr && (gdk_window_get_state(native) & state) != 0;
}

// Whether the window manager lists `state` in the window's _NET_WM_STATE: GDK keeps no state
// for a window that the window manager keeps above the others.
bool wm_state_has(WindowCore& core, const char* state) {
  GdkWindow* native = native_of(core);
  if (native == nullptr) return false;
  GdkAtom type = GDK_NONE;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  // A failed read, for instance because the property is not set, counts as the state being absent.
  if (!gdk_property_get(native, gdk_atom_intern_static_string("_NET_WM_STATE"),
                        gdk_atom_intern_static_string("ATOM"), 0, 64, FALSE, &type, &format,
                        &length, &data))
    return false;
  // GDK hands ATOM lists over as its own atoms.
  const GdkAtom wanted = gdk_atom_intern(state, FALSE);
  const auto* atoms = reinterpret_cast<const GdkAtom*>(data);
  // The length comes in bytes, not in items: 24 bytes of 8-byte atoms make 3.
  const std::size_t count = static_cast<std::size_t>(length) / sizeof(GdkAtom);
  const bool found = std::find(atoms, atoms + count, wanted) != atoms + count;
  // GDK allocated the list for the caller, and `found` no longer refers to it.
  g_free(data);
  return found;
}

WebKitWebInspector* inspector_of(WindowCore& core) {
  return webkit_web_view_get_inspector(core.webview.get());
}

// The labels the page API reports as its window's and webview's.
std::string labels_script(const std::string& label) {
  // JSON encoding keeps quotes and backslashes of the label inside the script's string literal:
  // a"b becomes "a\"b".
  const std::string quoted = json_text(Json(label));
  // defineProperty makes the property read-only by default and freeze protects the two fields, so
  // a plain assignment changes neither. Being configurable, it can still be replaced by another
  // defineProperty.
  return "Object.defineProperty(window,'__VK_LABELS__',{value:Object.freeze({window:" + quoted +
         ",webview:" + quoted + "}),configurable:true});";
}

void add_user_script(WebKitUserContentManager* content, const std::string& source,
                     bool main_frame_only) {
  // The two null lists put no limit on the addresses the script runs for. Document start places it
  // ahead of the page's own scripts.
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(),
                             main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                             : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The manager keeps its own reference to the script, so the one from creation is given back.
  webkit_user_script_unref(script);
}

}  // namespace

// Only local pages are mapped to the local scheme; other text is passed on unchanged.
std::string WindowUrl::address() const { return is_local ? local_page_url(text) : text; }

// Keeps a reference to the app, which has to outlive the builder. Nothing is created or checked
// before build().
WindowBuilder::WindowBuilder(App& app, std::string label, WindowUrl url) : app_(app) {
  options_.label = std::move(label);
  options_.url = std::move(url);
}

WindowBuilder& WindowBuilder::title(std::string title) {
  options_.title = std::move(title);
  return *this;
}
// Sizes are logical and stay fractional here; create_window rounds them with to_pixels.
WindowBuilder& WindowBuilder::inner_size(double width, double height) {
  options_.inner_size = {width, height};
  return *this;
}
WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
  options_.min_inner_size = LogicalSize{width, height};
  return *this;
}
WindowBuilder& WindowBuilder::maximized(bool on) {
  options_.maximized = on;
  return *this;
}
WindowBuilder& WindowBuilder::visible(bool on) {
  options_.visible = on;
  return *this;
}
WindowBuilder& WindowBuilder::focused(bool on) {
  options_.focused = on;
  return *this;
}
WindowBuilder& WindowBuilder::icon(RgbaImage icon) {
  options_.icon = icon;
  return *this;
}
// Adds to a list where the other setters overwrite, so several scripts can be given; they are
// installed in the order of these calls.
WindowBuilder& WindowBuilder::initialization_script(std::string source, bool main_frame_only) {
  options_.init_scripts.push_back({std::move(source), main_frame_only});
  return *this;
}

std::expected<Window, Error> WindowBuilder::build() {
  App::Impl& impl = *app_.impl_;
  {
    std::lock_guard lock(impl.windows_mutex);
    // Looks up and reserves the label in one step under the lock, so of two threads building the
    // same label just one goes on. Until create_window fills it in, the entry is a null pointer,
    // which other users of the table have to expect.
    if (!impl.windows.try_emplace(options_.label, nullptr).second) {
      return std::unexpected(
          Error{ErrorKind::DuplicateLabel,
                "a window with the label `" + options_.label + "` already exists"});
    }
  }
  // The options are copied, so the builder keeps its own. The lambda is mutable because it moves
  // that copy on into create_window.
  return call_on_main(
      [&impl, options = options_]() mutable { return create_window(impl, std::move(options)); });
}

// Runs on the main thread and expects the label to be reserved already. On success the reservation
// is replaced by the finished core; on failure it is taken back.
std::expected<Window, Error> create_window(App::Impl& app, WindowBuilder::Options options) {
  // Without this a window that failed to open would keep its label occupied, and a second attempt
  // would end in DuplicateLabel.
  auto unregister = [&] {
    std::lock_guard lock(app.windows_mutex);
    app.windows.erase(options.label);
  };
  auto context = app.ensure_web_context();
  if (!context) {
    unregister();
    return std::unexpected(context.error());
  }

  auto content = adopt(webkit_user_content_manager_new());
  // Order matters: the page API must exist before the window's own scripts use it.
  for (const auto& script : internal_scripts(app.config)) {
    add_user_script(content.get(), script.source, script.main_frame_only);
  }
  // Goes to the main frame only, so embedded frames do not get the labels from this script.
  add_user_script(content.get(), labels_script(options.label), true);
  for (const auto& source : app.config.page_api_scripts)
    add_user_script(content.get(), source, true);
  for (const auto& script : options.init_scripts) {
    add_user_script(content.get(), script.source, script.main_frame_only);
  }

  auto core = std::make_shared<WindowCore>();
  core->app = &app;
  core->loop = app.loop;
  core->label = options.label;
  // The content manager can only be given at construction, which is why it is created and filled
  // before the view. A new widget starts with a floating reference, hence retain and not adopt.
  core->webview =
      retain(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", *context,
                                          "user-content-manager", content.get(), nullptr)));
  core->content = std::move(content);
  // Called once the core holds both its webview and its content manager, and before any page is
  // loaded.
  connect_channel(*core);
  // GTK holds the reference that a new toplevel starts with. The core takes one of its own, which
  // it keeps until on_destroyed.
  core->window = retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  GtkWindow* window = core->window.get();

  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_default_size(window, to_pixels(options.inner_size.width),
                              to_pixels(options.inner_size.height));
  if (options.min_inner_size) {
    // A hint to the window manager, which then refuses smaller sizes.
    GdkGeometry geometry{};
    geometry.min_width = to_pixels(options.min_inner_size->width);
    geometry.min_height = to_pixels(options.min_inner_size->height);
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    // Remembered because set_size has to apply the same limit itself.
    core->min_size = std::pair(geometry.min_width, geometry.min_height);
  }
  if (options.icon) {
    // An icon that cannot be converted leaves the window without one set here; the app's default
    // is used only when no icon was given.
    if (auto pixbuf = make_pixbuf(*options.icon)) gtk_window_set_icon(window, pixbuf->get());
  } else if (GdkPixbuf* icon = app.default_window_icon()) {
    gtk_window_set_icon(window, icon);
  }
  if (options.maximized) gtk_window_maximize(window);
  // Keeps the window from taking the keyboard focus when it is first shown.
  if (!options.focused) gtk_window_set_focus_on_map(window, FALSE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(core->webview.get()));
  // Ties the window to the application, which GTK keeps running while it has windows.
  gtk_window_set_application(window, app.gtk_app.get());

  // The three callbacks get a plain pointer that owns nothing. The table entry made below keeps
  // the core while the window exists, and on_destroyed disconnects them before the core lets go of
  // its widgets.
  core->on_destroy = SignalConnection(
      window, g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), core.get()));
  core->on_active = SignalConnection(
      window,
      g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active_changed), core.get()));
  core->on_configure = SignalConnection(
      window, g_signal_connect(window, "configure-event", G_CALLBACK(on_configured), core.get()));
  {
    std::lock_guard lock(app.windows_mutex);
    // Numbers windows in the order in which they enter the table; an attempt that failed earlier
    // uses up no number.
    core->created = app.windows_made++;
    app.windows[options.label] = core;
  }

  const std::string address = options.url.address();
  // Loading starts last, when the scripts are installed, the channel is connected and the table
  // knows the window, so the page's first calls can already find it.
  webkit_web_view_load_uri(core->webview.get(), address.c_str());
  if (options.visible) {
    gtk_widget_show_all(GTK_WIDGET(window));
    if (options.focused) {
      gtk_widget_grab_focus(GTK_WIDGET(core->webview.get()));
      gtk_window_present(window);
    }
  } else {
    // Marks the view as visible inside the hidden window; it appears once the window itself is
    // shown.
    gtk_widget_show(GTK_WIDGET(core->webview.get()));
  }
  return Window(std::move(core));
}

// Needs no trip to the main thread, as the label is set before the first handle exists. The
// reference is valid while some handle or the table keeps the core.
const std::string& Window::label() const { return core_->label; }

std::expected<std::string, Error> Window::url() const {
  return on_window(core_, [](WindowCore& core) -> std::expected<std::string, Error> {
    const char* uri = webkit_web_view_get_uri(core.webview.get());
    if (uri == nullptr)
      return std::unexpected(Error{ErrorKind::Operation, "the webview has no address"});
    return std::string(uri);
  });
}

std::expected<std::string, Error> Window::title() const {
  return on_window(core_, [](WindowCore& core) -> std::expected<std::string, Error> {
    const char* title = gtk_window_get_title(core.window.get());
    return std::string(title != nullptr ? title : "");
  });
}

// Uses the GDK window once there is one and GTK's own idea of the size before that.
std::expected<PhysicalSize, Error> Window::inner_size() const {
  return read_window(core_, [](WindowCore& core) {
    int width = 0;
    int height = 0;
    if (GdkWindow* native = native_of(core)) {
      width = gdk_window_get_width(native);
      height = gdk_window_get_height(native);
    } else {
      gtk_window_get_size(core.window.get(), &width, &height);
    }
    const int scale = scale_of(core);
    // Both sources give logical units, so the scale turns them into physical pixels: 800x600 at
    // scale 2 becomes 1600x1200.
    return PhysicalSize{width * scale, height * scale};
  });
}

std::expected<PhysicalSize, Error> Window::outer_size() const {
  // Fetched in a separate trip before the step below, so the window may change between the two.
  // Without a GDK window the result is passed on as it is, error included.
  auto inner = inner_size();
  return on_window(core_, [inner](WindowCore& core) -> std::expected<PhysicalSize, Error> {
    GdkWindow* native = native_of(core);
    if (native == nullptr) return inner;  // no frame before the window manager adds one
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    const int scale = scale_of(core);
    return PhysicalSize{frame.width * scale, frame.height * scale};
  });
}

std::expected<PhysicalPosition, Error> Window::inner_position() const {
  return read_window(core_, [](WindowCore& core) {
    int x = 0;
    int y = 0;
    if (GdkWindow* native = native_of(core)) {
      // The origin is the content's corner in root window coordinates. The fallback below is GTK's
      // window position, which may count the frame instead.
      gdk_window_get_origin(native, &x, &y);
    } else {
      gtk_window_get_position(core.window.get(), &x, &y);
    }
    const int scale = scale_of(core);
    return PhysicalPosition{x * scale, y * scale};
  });
}

std::expected<PhysicalPosition, Error> Window::outer_position() const {
  auto inner = inner_position();
  return on_window(core_, [inner](WindowCore& core) -> std::expected<PhysicalPosition, Error> {
    GdkWindow* native = native_of(core);
    if (native == nullptr) return inner;
    // The frame rectangle includes the window manager's borders and is in root coordinates. A
    // frame at 100,50 with scale 2 gives 200,100.
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    const int scale = scale_of(core);
    return PhysicalPosition{frame.x * scale, frame.y * scale};
  });
}

// GTK's scale factor is a whole number, so the double never carries a fraction.
std::expected<double, Error> Window::scale_factor() const {
  return read_window(core_, [](WindowCore& core) { return static_cast<double>(scale_of(core)); });
}

// Tells two cases apart: an error for a closed window or an ended loop, and an empty optional for
// a live window that has no GDK window or no monitor yet.
std::expected<std::optional<Monitor>, Error> Window::current_monitor() const {
  return read_window(core_, [](WindowCore& core) -> std::optional<Monitor> {
    GdkWindow* native = native_of(core);
    if (native == nullptr) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(native), native);
    if (monitor == nullptr) return std::nullopt;
    return monitor_of(monitor);
  });
}

// Reads the application's preference for a dark theme, not the name of the theme in use. Without
// settings the answer is Light.
std::expected<Theme, Error> Window::theme() const {
  return read_window(core_, [](WindowCore& core) {
    GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(core.window.get()));
    gboolean dark = FALSE;
    if (settings != nullptr)
      g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark ? Theme::Dark : Theme::Light;
  });
}

// Reports the state GDK last heard from the window manager, so it may lag behind a set_fullscreen
// call that has just returned.
std::expected<bool, Error> Window::is_fullscreen() const {
  return read_window(core_,
                     [](WindowCore& core) { return has_state(core, GDK_WINDOW_STATE_FULLSCREEN); });
}

std::expected<bool, Error> Window::is_minimized() const {
  return read_window(core_,
                     [](WindowCore& core) { return has_state(core, GDK_WINDOW_STATE_ICONIFIED); });
}

std::expected<bool, Error> Window::is_maximized() const {
  return read_window(
      core_, [](WindowCore& core) { return gtk_window_is_maximized(core.window.get()) != FALSE; });
}

std::expected<bool, Error> Window::is_focused() const {
  return read_window(
      core_, [](WindowCore& core) { return gtk_window_is_active(core.window.get()) != FALSE; });
}

std::expected<bool, Error> Window::is_decorated() const {
  return read_window(
      core_, [](WindowCore& core) { return gtk_window_get_decorated(core.window.get()) != FALSE; });
}

std::expected<bool, Error> Window::is_resizable() const {
  return read_window(
      core_, [](WindowCore& core) { return gtk_window_get_resizable(core.window.get()) != FALSE; });
}

// GTK has no separate switch for maximizing, so the answer follows whether the window can be
// resized.
std::expected<bool, Error> Window::is_maximizable() const { return is_resizable(); }

std::expected<bool, Error> Window::is_minimizable() const {
  // The constant still goes through the main thread so that a closed window gives an error and not
  // true.
  return read_window(core_, [](WindowCore&) { return true; });
}

std::expected<bool, Error> Window::is_closable() const {
  return read_window(
      core_, [](WindowCore& core) { return gtk_window_get_deletable(core.window.get()) != FALSE; });
}

// This is the widget's own flag: a minimized or covered window still counts as visible.
std::expected<bool, Error> Window::is_visible() const {
  return read_window(core_, [](WindowCore& core) {
    return gtk_widget_get_visible(GTK_WIDGET(core.window.get())) != FALSE;
  });
}

std::expected<bool, Error> Window::is_enabled() const {
  return read_window(core_, [](WindowCore& core) {
    return gtk_widget_get_sensitive(GTK_WIDGET(core.window.get())) != FALSE;
  });
}

std::expected<bool, Error> Window::is_always_on_top() const {
  return read_window(core_, [](WindowCore& core) {
    return has_state(core, GDK_WINDOW_STATE_ABOVE) || wm_state_has(core, "_NET_WM_STATE_ABOVE");
  });
}

std::expected<void, Error> Window::show() const {
  return on_window(core_, [](WindowCore& core) -> std::expected<void, Error> {
    gtk_widget_show_all(GTK_WIDGET(core.window.get()));
    return {};
  });
}

std::expected<void, Error> Window::hide() const {
  return on_window(core_, [](WindowCore& core) -> std::expected<void, Error> {
    gtk_widget_hide(GTK_WIDGET(core.window.get()));
    return {};
  });
}

// Raises the window first and then moves the focus inside it to the webview, so that typing
// reaches the page.
std::expected<void, Error> Window::set_focus() const {
  return on_window(core_, [](WindowCore& core) -> std::expected<void, Error> {
    gtk_window_present(core.window.get());
    gtk_widget_grab_focus(GTK_WIDGET(core.webview.get()));
    return {};
  });
}

std::expected<void, Error> Window::set_title(std::string title) const {
  return on_window(core_,
                   [title = std::move(title)](WindowCore& core) -> std::expected<void, Error> {
                     gtk_window_set_title(core.window.get(), title.c_str());
                     return {};
                   });
}

// This is a request to the window manager, so is_maximized may still say false right after it.
std::expected<void, Error> Window::maximize() const {
  return on_window(core_, [](WindowCore& core) -> std::expected<void, Error> {
    gtk_window_maximize(core.window.get());
    return {};
  });
}

std::expected<void, Error> Window::unmaximize() const {
  return on_window(core_, [](WindowCore& core) -> std::expected<void, Error> {
    gtk_window_unmaximize(core.window.get());
    return {};
  });
}

std::expected<void, Error> Window::set_fullscreen(bool on) const {
  return on_window(core_, [on](WindowCore& core) -> std::expected<void, Error> {
    if (on) {
      gtk_window_fullscreen(core.window.get());
    } else {
      gtk_window_unfullscreen(core.window.get());
    }
    return {};
  });
}

std::expected<void, Error> Window::set_decorations(bool on) const {
  return on_window(core_, [on](WindowCore& core) -> std::expected<void, Error> {
    gtk_window_set_decorated(core.window.get(), on ? TRUE : FALSE);
    return {};
  });
}

std::expected<void, Error> Window::set_size(LogicalSize size) const {
  return on_window(core_, [size](WindowCore& core) -> std::expected<void, Error> {
    int width = to_pixels(size.width);
    int height = to_pixels(size.height);
    // The window manager would refuse a smaller size, and the configure event would then never
    // match requested_size. Each side is raised on its own: with a minimum of 400x300, a request
    // for 320x500 becomes 400x500.
    if (core.min_size) {
      width = std::max(width, core.min_size->first);
      height = std::max(height, core.min_size->second);
    }
    // Noted before the resize takes effect, so that a center() call straight after this one can
    // use the new size.
    core.requested_size = std::pair(width, height);
    gtk_window_resize(core.window.get(), width, height);
    return {};
  });
}

std::expected<void, Error> Window::center() const {
  return on_window(core_, [](WindowCore& core) -> std::expected<void, Error> {
    GtkWindow* window = core.window.get();
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    // Before the window has a GDK window its monitor is unknown, so the primary one is used. Some
    // displays name no primary; the first monitor stands in then.
    GdkMonitor* monitor = native != nullptr ? gdk_display_get_monitor_at_window(display, native)
                                            : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return std::unexpected(Error{ErrorKind::Operation, "no monitor"});
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0;
    int height = 0;
    // Without this, center() right after set_size would place the window by its old size.
    if (core.requested_size) {
      std::tie(width, height) = *core.requested_size;  // not answered by the window manager yet
    } else {
      gtk_window_get_size(window, &width, &height);
    }
    // All values are logical, so no scale is applied. In a work area at 0,24 of 1920x1056, a
    // window of 800x600 goes to 560,252. A window larger than the area gets a negative offset and
    // sticks out equally on both sides: 2000 wide gives -40.
    gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return {};
  });
}

// Asks for closing as the title bar's button does. The window may still be alive when this
// returns; on_destroyed does the clean-up once GTK destroys it.
std::expected<void, Error> Window::close() const {
  return on_window(core_, [](WindowCore& core) -> std::expected<void, Error> {
    gtk_window_close(core.window.get());
    return {};
  });
}

// The allocation is relative to the window, not to the screen.
std::expected<PhysicalPosition, Error> Window::webview_position() const {
  return read_window(core_, [](WindowCore& core) {
    GtkAllocation area{};
    gtk_widget_get_allocation(GTK_WIDGET(core.webview.get()), &area);
    const int scale = scale_of(core);
    return PhysicalPosition{area.x * scale, area.y * scale};
  });
}

std::expected<PhysicalSize, Error> Window::webview_size() const {
  return read_window(core_, [](WindowCore& core) {
    GtkAllocation area{};
    gtk_widget_get_allocation(GTK_WIDGET(core.webview.get()), &area);
    const int scale = scale_of(core);
    return PhysicalSize{area.width * scale, area.height * scale};
  });
}

std::expected<bool, Error> Window::is_devtools_open() const {
  return read_window(core_, [](WindowCore& core) {
    // The inspector has a web view of its own only while it is open.
    return webkit_web_inspector_get_web_view(inspector_of(core)) != nullptr;
  });
}

std::expected<void, Error> Window::open_devtools() const {
  return on_window(core_, [](WindowCore& core) -> std::expected<void, Error> {
    // The inspector needs WebKit's developer extras; they stay on once it has been asked for.
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(core.webview.get()),
                                                TRUE);
    webkit_web_inspector_show(inspector_of(core));
    return {};
  });
}

std::expected<void, Error> Window::close_devtools() const {
  return on_window(core_, [](WindowCore& core) -> std::expected<void, Error> {
    webkit_web_inspector_close(inspector_of(core));
    return {};
  });
}

std::expected<std::uint64_t, Error> Window::listen_page_event(std::string event,
                                                              std::uint64_t handler) const {
  return read_window(core_, [event = std::move(event), handler](WindowCore& core) mutable {
    // Ids rise within one window and are not reused after unlisten_page_event. Counter and list
    // are touched on the main thread, so they need no lock here.
    const std::uint64_t id = core.next_event_id++;
    core.listeners.push_back(PageListener{id, std::move(event), handler});
    return id;
  });
}

std::expected<void, Error> Window::unlisten_page_event(std::string event, std::uint64_t id) const {
  return on_window(
      core_, [event = std::move(event), id](WindowCore& core) -> std::expected<void, Error> {
        // Both id and event name have to match. A pair that is not listed removes nothing and
        // still counts as success.
        std::erase_if(core.listeners,
                      [&](const PageListener& l) { return l.event_id == id && l.event == event; });
        return {};
      });
}

// Neither goes to the main thread nor tests `alive`. The reference lasts as long as the core, but
// on_destroyed empties the table.
ResourceTable& Window::resources() const { return core_->resources; }

// The view is only lent for the length of the step; code that keeps the pointer longer needs its
// own reference. The step runs on the main thread and holds up the event loop until it returns.
std::expected<void, Error> Window::with_webview(std::function<void(WebKitWebView*)> step) const {
  return on_window(core_, [step = std::move(step)](WindowCore& core) -> std::expected<void, Error> {
    step(core.webview.get());
    return {};
  });
}

// Does not wait and reports nothing. Events sent before the posted step runs are missed, and for a
// window closed by then the handler is dropped.
void Window::on_event(WindowEventHandler handler) const {
  post_to_main([core = core_, handler = std::move(handler)] {
    if (core->alive) core->handlers.push_back(handler);
  });
}

}  // namespace vumak::shell
