// The tray area: tray icons as StatusNotifierItems on the session bus, each with its menu
// exported as com.canonical.dbusmenu (dbus_menu.cpp). Written over GDBus: the indicator
// library that wraps this protocol has no tooltip, no left-click event and no say over the
// left-click menu, all of which the area's commands set. Icons are written as PNG files into a
// private folder, which the item names as its icon theme path.
#include <glib/gstdio.h>
#include <unistd.h>

#include <map>
#include <utility>

#include "area.h"
#include "dbus_menu.h"
#include "menu.h"
#include "menu_view.h"
#include "vumak/os/error_text.h"
#include "vumak/os/owned_dir.h"
#include "vumak/shell/gobject.h"
#include "vumak/shell/image.h"

namespace vumak::shell::stock::tray {
namespace {

// Sent to the pages for clicks on an icon and activations of its menu's items.
constexpr char tray_event[] = "vumak://tray";

constexpr char no_tray_host[] = "no tray host";
// Serves as bus name and interface name alike: create asks whether it has an owner, publish
// watches it, and register_with_watcher calls it.
constexpr char watcher_name[] = "org.kde.StatusNotifierWatcher";
constexpr char watcher_path[] = "/StatusNotifierWatcher";
constexpr char item_interface[] = "org.kde.StatusNotifierItem";
// The same for each icon, which works because create opens a separate bus connection for each one.
// The watcher is told only a bus name, and this is the path where hosts look for the item under
// such a name.
constexpr char item_path[] = "/StatusNotifierItem";
// The Menu property hands this path to the host, so it must be the one at which publish serves the
// menu.
constexpr char menu_path[] = "/MenuBar";
// How long a question to the bus daemon may take; the daemon answers at once.
constexpr int bus_timeout_ms = 2000;

// GDBus checks incoming calls against this description before it runs on_method, which can
// therefore unpack "(ii)" without looking at the types. A property listed here needs a branch in
// on_get_property that returns exactly the type given here.
constexpr char introspection[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="NewIconThemePath"><arg name="icon_theme_path" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed on the first call and kept for the life of the process, since registered objects go on
// using it. The description holds one interface, hence index 0.
GDBusInterfaceInfo* item_info() {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(introspection, nullptr);
  return info->interfaces[0];
}

// Takes over the error and frees it, so the caller must not touch it afterwards. A null error
// gives the text "failed".
std::string error_text(GError* error) {
  std::string text = error != nullptr ? error->message : "failed";
  if (error != nullptr) g_error_free(error);
  return text;
}

// The session bus's address, never one that would start a bus: none means no tray host.
std::optional<std::string> session_bus_address() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return std::string(address);
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  // A relative or missing runtime directory counts as no bus.
  if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
  const std::string socket = std::string(runtime) + "/bus";
  if (!g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) return std::nullopt;
  // Commas, semicolons and some other characters have a meaning of their own in a D-Bus address,
  // so the path is escaped. With XDG_RUNTIME_DIR set to /run/user/1000 the result is
  // unix:path=/run/user/1000/bus.
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string made = std::string("unix:path=") + escaped;
  g_free(escaped);
  return made;
}

// The default icon folder: this user's own, made 0700.
std::expected<void, std::string> private_folder(const std::string& path) {
  if (auto made = os::make_directories(path, 0700); !made)
    return std::unexpected("cannot make the tray icon folder " + path + ": " +
                           os::system_error_text(made.error()));
  // The mode passed above applies to directories that are newly made. A folder that was already
  // there may belong to someone else, so it is examined here before an icon goes into it.
  if (!os::open_owned_dir(path, os::DirMode::OwnerOnly))
    return std::unexpected("the tray icon folder " + path + " is not this user's own directory");
  return {};
}

// With the runtime directory /run/user/1000 and the identifier org.example.app this gives
// /run/user/1000/org.example.app-tray-icons. Without an absolute runtime directory the user's
// cache directory is the base, and without an identifier the name starts with webview-shell.
std::expected<std::string, std::string> default_icon_folder(const App* app) {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  const std::string base =
      runtime != nullptr && runtime[0] == '/' ? std::string(runtime) : g_get_user_cache_dir();
  const std::string name = app != nullptr && !app->config().identifier.empty()
                               ? app->config().identifier
                               : std::string("webview-shell");
  std::string folder = base + "/" + name + "-tray-icons";
  if (auto made = private_folder(folder); !made) return std::unexpected(made.error());
  return folder;
}

// Counts up for the whole process and is never set back, so an icon made after another was removed
// still gets a bus name and file names that were not used before.
std::uint64_t next_icon_serial = 1;

// One tray icon with its own bus connection. Setters store a value and, where the host has to look
// again, emit a signal; the host then reads the value through on_get_property. Clicks come the
// other way, through on_method to clicked and out to the pages as events. GDBus and the menu hold
// a plain pointer to this object, so it must stay at one address.
class TrayIcon {
 public:
  TrayIcon(App* app, std::string id, GObjectPtr<GDBusConnection> connection)
      : app_(app),
        id_(std::move(id)),
        connection_(std::move(connection)),
        menu_([this](const menu::Node& item) { menu_item_activated(item); }),
        serial_(next_icon_serial++) {}

  // Undoes publish, and copes with an icon that was never published or only in part, since an id
  // of 0 means that the step was not reached. The watch, the name and the object carry a pointer
  // to this icon, so they go before its members do. The connection is closed last because the
  // steps before it still use it.
  ~TrayIcon() {
    if (watch_ != 0) g_bus_unwatch_name(watch_);
    if (owner_ != 0) g_bus_unown_name(owner_);
    if (registration_ != 0) g_dbus_connection_unregister_object(connection_.get(), registration_);
    forget_icon_file();
    g_dbus_connection_close(connection_.get(), nullptr, nullptr, nullptr);
  }
  // A copy would share the registration ids and the icon file, and its destructor would release
  // them a second time.
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  const std::string& id() const { return id_; }

  // Exports the item and its menu, takes a bus name and registers with the host's watcher
  // whenever one is there.
  std::expected<void, std::string> publish() {
    // The empty third slot is the property setter; the interface declares its properties as read
    // only.
    static constexpr GDBusInterfaceVTable vtable = {on_method, on_get_property, nullptr, {}};
    GError* error = nullptr;
    // The object is exported before the name is requested, so that a host which learns the name
    // finds the item already there.
    registration_ = g_dbus_connection_register_object(connection_.get(), item_path, item_info(),
                                                      &vtable, this, nullptr, &error);
    if (registration_ == 0) return std::unexpected(error_text(error));
    if (!menu_.serve(connection_.get(), menu_path))
      return std::unexpected(std::string("cannot export the tray menu"));
    // Process 4711 with serial 2 gets org.kde.StatusNotifierItem-4711-2.
    bus_name_ =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(serial_);
    // Only starts the request; on_name_acquired runs later from the main loop. Without queueing, a
    // name that is already taken is not waited for.
    owner_ = g_bus_own_name_on_connection(connection_.get(), bus_name_.c_str(),
                                          G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_name_acquired,
                                          nullptr, this, nullptr);
    // GDBus reports the present state once and then each change, so a watcher that restarts leads
    // to a fresh registration.
    watch_ = g_bus_watch_name_on_connection(connection_.get(), watcher_name,
                                            G_BUS_NAME_WATCHER_FLAGS_NONE, on_watcher_appeared,
                                            on_watcher_vanished, this, nullptr);
    return {};
  }

  void set_title(std::string title) {
    title_ = std::move(title);
    signal("NewTitle", nullptr);
  }
  void set_tooltip(std::string tooltip) {
    tooltip_ = std::move(tooltip);
    signal("NewToolTip", nullptr);
  }
  void set_visible(bool on) {
    visible_ = on;
    // Unlike the signals for title, tooltip and icon, this one carries the new value, as the
    // interface description declares.
    signal("NewStatus", g_variant_new("(s)", status()));
  }
  void set_menu_on_left_click(bool on) { menu_on_left_click_ = on; }
  void set_menu(std::shared_ptr<menu::Node> menu) { menu_.set_menu(std::move(menu)); }

  // Where later icons go; none is the default folder.
  std::expected<void, std::string> set_icon_folder(std::optional<std::string> folder) {
    // The folder is checked and made before it is stored, so a refused one leaves the earlier
    // choice in force. An icon already written stays where it is until set_icon runs again.
    if (folder) {
      if (!g_path_is_absolute(folder->c_str()))
        return std::unexpected("the tray icon folder must be an absolute path: " + *folder);
      if (auto made = os::make_directories(*folder, 0700); !made)
        return std::unexpected("cannot make the tray icon folder " + *folder + ": " +
                               os::system_error_text(made.error()));
    }
    icon_folder_ = std::move(folder);
    return {};
  }

  // Writes the icon as a PNG under a name of its own, so that hosts that keep icons by name
  // show the new one; none takes the icon away.
  std::expected<void, std::string> set_icon(const Image* image) {
    if (image == nullptr) {
      // This empties icon_name_, so a host that asks after the signal reads an empty IconName.
      forget_icon_file();
      signal("NewIcon", nullptr);
      return {};
    }
    std::string folder;
    if (icon_folder_) {
      folder = *icon_folder_;
    } else {
      // Made and checked again for each icon, which also covers a folder that was deleted in the
      // meantime.
      auto made = default_icon_folder(app_);
      if (!made) return std::unexpected(made.error());
      folder = std::move(*made);
    }
    auto pixbuf = make_pixbuf(image->pixels());
    if (!pixbuf) return std::unexpected(std::move(pixbuf.error().message));
    gchar* data = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    // On success the buffer belongs to this method; it is freed after the write, before the result
    // is looked at, so neither outcome leaks it.
    if (!gdk_pixbuf_save_to_buffer(pixbuf->get(), &data, &size, "png", &error, nullptr))
      return std::unexpected("cannot encode the tray icon: " + error_text(error));
    // The third icon written by serial 2 in process 4711 is tray-4711-2-3. The count goes up even
    // if the write then fails, so a name is not tried twice.
    const std::string name = "tray-" + std::to_string(getpid()) + "-" + std::to_string(serial_) +
                             "-" + std::to_string(++icon_count_);
    const std::string path = folder + "/" + name + ".png";
    // The consistent mode puts the finished file in place in one step, so a host does not read
    // half a PNG.
    const bool written = g_file_set_contents_full(path.c_str(), data, static_cast<gssize>(size),
                                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error);
    g_free(data);
    if (!written) return std::unexpected("cannot write the tray icon: " + error_text(error));
    // Deletes the previous file only now that its successor exists. It also clears icon_file_ and
    // icon_name_, so it must come before they are set; the other way round it would delete the new
    // icon.
    forget_icon_file();
    icon_file_ = path;
    icon_name_ = name;
    // Compared before the member is overwritten, since afterwards the two would always be equal.
    const bool new_folder = icon_theme_path_ != folder;
    icon_theme_path_ = folder;
    // The folder is announced before the icon, because the host joins the two: it would otherwise
    // look for the new name in the old folder.
    if (new_folder) signal("NewIconThemePath", g_variant_new("(s)", folder.c_str()));
    signal("NewIcon", nullptr);
    return {};
  }

 private:
  const char* status() const { return visible_ ? "Active" : "Passive"; }

  void forget_icon_file() {
    if (!icon_file_.empty()) g_unlink(icon_file_.c_str());
    icon_file_.clear();
    icon_name_.clear();
  }

  // The null destination makes it a broadcast. A freshly made variant is floating and the call
  // consumes it, so callers do not release the parameters; null stands for a signal without
  // arguments.
  void signal(const char* name, GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, item_path, item_interface, name,
                                  parameters, nullptr);
  }

  void emit(Json payload) {
    if (app_ != nullptr) app_->emit(tray_event, std::move(payload));
  }

  void clicked(const char* button, int x, int y) {
    emit({{"id", id_}, {"type", "Click"}, {"button", button}, {"position", {{"x", x}, {"y", y}}}});
  }

  void menu_item_activated(const menu::Node& item) {
    // The pages' event is sent before the item's own action is run.
    emit({{"id", id_}, {"type", "MenuItemClick"}, {"item", item.id()}});
    menu::activate(item, app_, nullptr);
  }

  // The name and the watcher are reported separately and in either order. Both callbacks come
  // here, and the one that arrives second gets past the test. If the name comes first, that call
  // returns early and on_watcher_appeared registers the icon. The reply is not waited for, and the
  // flag keeps the call from starting a watcher.
  void register_with_watcher() {
    if (!name_acquired_ || !watcher_present_) return;
    g_dbus_connection_call(connection_.get(), watcher_name, watcher_path, watcher_name,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
  }

  static void on_name_acquired(GDBusConnection*, const char*, gpointer data) {
    auto& self = *static_cast<TrayIcon*>(data);
    self.name_acquired_ = true;
    self.register_with_watcher();
  }

  static void on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer data) {
    auto& self = *static_cast<TrayIcon*>(data);
    self.watcher_present_ = true;
    self.register_with_watcher();
  }

  static void on_watcher_vanished(GDBusConnection*, const char*, gpointer data) {
    // Only the flag is cleared; the name stays owned, so the icon can register again as soon as a
    // watcher returns.
    static_cast<TrayIcon*>(data)->watcher_present_ = false;
  }

  // Each branch has to answer the invocation exactly once: the answer uses it up, and without one
  // the host would wait until its call times out.
  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto& self = *static_cast<TrayIcon*>(data);
    // As a std::string the name is compared by its text; comparing the raw pointers with == would
    // not do that.
    const std::string name = method;
    gint32 x = 0;
    gint32 y = 0;
    if (name == "Activate" || name == "SecondaryActivate" || name == "ContextMenu") {
      g_variant_get(parameters, "(ii)", &x, &y);
      const char* button = name == "Activate" ? "Left" : name == "ContextMenu" ? "Right" : "Middle";
      // Answered before the event goes out, so the host does not wait for what the application
      // does with the click. A ContextMenu call with 10 and 20 becomes a "Right" click at x 10, y
      // 20.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      self.clicked(button, x, y);
      return;
    }
    // Accepted so that the host gets no error, but passed on to nobody.
    if (name == "Scroll") {
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method);
  }

  // An empty array has no element to take a type from, so the type is named. The result is
  // floating and is consumed by whoever receives it, so each use needs a new one.
  static GVariant* no_pixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
  }

  // GDBus takes over the returned variant. Null is allowed only together with a filled error,
  // which the last branch provides.
  static GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                   const char* property, GError** error, gpointer data) {
    auto& self = *static_cast<TrayIcon*>(data);
    const std::string name = property;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(self.id_.c_str());
    if (name == "Title") return g_variant_new_string(self.title_.c_str());
    if (name == "Status") return g_variant_new_string(self.status());
    if (name == "WindowId") return g_variant_new_int32(0);
    // The host puts this folder and IconName together to find the file, which is why IconName has
    // neither directory nor ".png".
    if (name == "IconThemePath") return g_variant_new_string(self.icon_theme_path_.c_str());
    if (name == "IconName") return g_variant_new_string(self.icon_name_.c_str());
    // No pixel data is offered, which leaves the host with the icon's name and theme path.
    if (name == "IconPixmap" || name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
      return no_pixmaps();
    if (name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName")
      return g_variant_new_string("");
    // The tooltip goes into the title field, the third of four; icon name, pixmaps and longer
    // description stay empty. The @ in the format inserts a variant that is already built.
    if (name == "ToolTip")
      return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), self.tooltip_.c_str(), "");
    // True asks the host to open the menu on a left click instead of calling Activate. Without a
    // menu it is false whatever the setting, so the click still arrives as an event.
    if (name == "ItemIsMenu")
      return g_variant_new_boolean(self.menu_on_left_click_ && self.menu_.menu() != nullptr);
    if (name == "Menu") return g_variant_new_object_path(menu_path);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
  }

  App* app_;
  std::string id_;
  GObjectPtr<GDBusConnection> connection_;
  // Declared after connection_ and therefore destroyed before that reference is dropped.
  DbusMenu menu_;
  std::uint64_t serial_;
  std::string bus_name_;
  guint registration_ = 0;
  guint owner_ = 0;
  guint watch_ = 0;
  bool name_acquired_ = false;
  bool watcher_present_ = false;

  std::string title_;
  std::string tooltip_;
  bool visible_ = true;
  bool menu_on_left_click_ = true;
  std::optional<std::string> icon_folder_;
  std::string icon_file_;
  std::string icon_name_;
  std::string icon_theme_path_;
  std::uint64_t icon_count_ = 0;
};

// The application's tray icons by id; main thread only.
struct TrayIcons {
  // The lasting owner of the icons: page handles hold weak pointers, so erasing an entry ends the
  // icon once no running command holds it.
  std::map<std::string, std::shared_ptr<TrayIcon>, std::less<>> by_id;
  std::uint64_t made = 0;
};

// What a page holds a tray icon by; the icon itself lives until it is removed by its id.
struct TrayHandle final : Resource {
  explicit TrayHandle(std::weak_ptr<TrayIcon> icon) : icon(std::move(icon)) {}
  std::weak_ptr<TrayIcon> icon;
};

std::expected<TrayIcons*, std::string> icons_of(const Invoke& call) {
  if (call.app == nullptr)
    return std::unexpected(std::string("the call comes from no application"));
  call.app->emplace_state<TrayIcons>();
  return call.app->try_state<TrayIcons>();
}

Json handle_of(ResourceTable& table, const std::shared_ptr<TrayIcon>& icon) {
  // Adds a new resource at each call, so a page that asks twice for one icon holds two numbers for
  // it, each closed separately.
  return {{"rid", table.add(std::make_shared<TrayHandle>(icon))}, {"id", icon->id()}};
}

// Fails for a missing number, for a resource of another kind and for an icon that was removed
// while the page kept its handle. The shared pointer returned keeps the icon alive until the
// command is done with it.
std::expected<std::shared_ptr<TrayIcon>, std::string> icon_of(const Invoke& call) {
  auto rid = Args(call).required_u64("rid");
  if (!rid) return std::unexpected(rid.error());
  auto handle = resource_of<TrayHandle>(call, *rid, "not a tray icon");
  if (!handle) return std::unexpected(handle.error());
  auto icon = (*handle)->icon.lock();
  if (!icon) return std::unexpected(std::string("the tray icon was removed"));
  return icon;
}

// The image that `key` names by its resource id; none for null.
std::expected<std::shared_ptr<Image>, std::string> optional_image(const Invoke& call,
                                                                  std::string_view key) {
  auto rid = Args(call).optional_u64(key);
  if (!rid) return std::unexpected(rid.error());
  // There are two layers here: the outer one tells whether the argument was valid, the inner one
  // whether a number was given.
  if (!*rid) return nullptr;
  return resource_of<Image>(call, **rid, "not an image");
}

// Runs `change` on the icon the call names.
template <class Change>
StockAnswer change_icon(Invoke& call, Change change) {
  auto icon = icon_of(call);
  if (!icon) return std::unexpected(icon.error());
  if (auto done = change(**icon); !done) return std::unexpected(done.error());
  return Json(nullptr);
}

using Done = std::expected<void, std::string>;

StockAnswer left_click_menu(Invoke& call) {
  auto on = Args(call).required_bool("onLeft");
  if (!on) return std::unexpected(on.error());
  return change_icon(call, [&](TrayIcon& icon) -> Done {
    icon.set_menu_on_left_click(*on);
    return {};
  });
}

}  // namespace

// Works in three stages: read and check all arguments, make sure that a tray host is there, then
// build the icon and publish it. The icon enters by_id only at the end, so a failure at any
// earlier step leaves no entry and the id can be used again.
StockAnswer create(Invoke& call) {
  const Args args(call);
  auto icons = icons_of(call);
  if (!icons) return std::unexpected(icons.error());
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  auto id = args.optional_text("id");
  if (!id) return std::unexpected(id.error());
  auto image = optional_image(call, "icon");
  if (!image) return std::unexpected(image.error());
  auto menu = menu::optional_menu(call, "menu");
  if (!menu) return std::unexpected(menu.error());
  auto tooltip = args.optional_text("tooltip");
  if (!tooltip) return std::unexpected(tooltip.error());
  auto title = args.optional_text("title");
  if (!title) return std::unexpected(title.error());
  auto left = args.optional_bool("showMenuOnLeftClick");
  if (!left) return std::unexpected(left.error());
  auto left_old = args.optional_bool("menuOnLeftClick");
  if (!left_old) return std::unexpected(left_old.error());
  auto folder = args.optional_text("tempDirPath");
  if (!folder) return std::unexpected(folder.error());
  // Checked for its type like the others, but the value has no effect.
  if (auto as_template = args.optional_bool("iconAsTemplate"); !as_template)
    return std::unexpected(as_template.error());

  // The fallback is worked out even if the page gives an id, so made goes up either way. A first
  // call with its own id followed by one without gives the second the id tray-icon-2.
  const std::string name = id->value_or("tray-icon-" + std::to_string(++(*icons)->made));
  if ((*icons)->by_id.contains(name))
    return std::unexpected("a tray icon with the id " + name + " exists already");

  // No bus, or no watcher on it, means that no host would ever show the icon.
  auto address = session_bus_address();
  if (!address) return std::unexpected(std::string(no_tray_host));
  GError* error = nullptr;
  // A connection of its own rather than the shared one from g_bus_get, because each icon exports
  // the same object path and a connection can hold that path and interface only once.
  auto connection = adopt(g_dbus_connection_new_for_address_sync(
      address->c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error));
  if (!connection) {
    g_clear_error(&error);
    return std::unexpected(std::string(no_tray_host));
  }
  // Asking the daemon for the owner does not start the watcher, as a call to the watcher itself
  // might. This blocks the calling thread for at most bus_timeout_ms.
  GVariant* owned = g_dbus_connection_call_sync(
      connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", watcher_name), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, bus_timeout_ms, nullptr, &error);
  // Stays false if the question fails or times out, so those cases end like a missing watcher.
  gboolean has_watcher = FALSE;
  if (owned != nullptr) {
    g_variant_get(owned, "(b)", &has_watcher);
    g_variant_unref(owned);
  }
  g_clear_error(&error);
  if (!has_watcher) {
    g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    return std::unexpected(std::string(no_tray_host));
  }

  // From here the connection belongs to the icon. The error returns below drop the only reference,
  // and the destructor then closes the connection and deletes an icon file already written.
  auto icon = std::make_shared<TrayIcon>(call.app, name, std::move(connection));
  // Must come before set_icon, which would otherwise write into the default folder.
  if (auto set = icon->set_icon_folder(std::move(*folder)); !set)
    return std::unexpected(set.error());
  if (*title) icon->set_title(std::move(**title));
  if (*tooltip) icon->set_tooltip(std::move(**tooltip));
  // Both names set the same flag, and showMenuOnLeftClick is applied last so that it wins:
  // menuOnLeftClick true with showMenuOnLeftClick false gives false. With neither, the default of
  // true stays.
  if (*left_old) icon->set_menu_on_left_click(**left_old);
  if (*left) icon->set_menu_on_left_click(**left);
  if (*menu) icon->set_menu(std::move(*menu));
  if (*image) {
    if (auto set = icon->set_icon(image->get()); !set) return std::unexpected(set.error());
  }
  // Published after the properties are set, so the host's first reading finds the title, menu and
  // icon in place.
  if (auto published = icon->publish(); !published) return std::unexpected(published.error());
  (*icons)->by_id.emplace(name, icon);
  return handle_of(**table, icon);
}

StockAnswer get_by_id(Invoke& call) {
  auto id = Args(call).required_text("id");
  if (!id) return std::unexpected(id.error());
  auto icons = icons_of(call);
  if (!icons) return std::unexpected(icons.error());
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  const auto found = (*icons)->by_id.find(*id);
  // An unknown id is answered with null and not with an error, so a page can use this to test
  // whether an icon exists.
  if (found == (*icons)->by_id.end()) return Json(nullptr);
  return handle_of(**table, found->second);
}

StockAnswer remove_by_id(Invoke& call) {
  auto id = Args(call).required_text("id");
  if (!id) return std::unexpected(id.error());
  auto icons = icons_of(call);
  if (!icons) return std::unexpected(icons.error());
  const auto found = (*icons)->by_id.find(*id);
  // Removing an id that is not there succeeds as well. Handles that pages still hold remain in
  // their tables, but icon_of then reports the icon as removed.
  if (found != (*icons)->by_id.end()) (*icons)->by_id.erase(found);
  return Json(nullptr);
}

StockAnswer set_icon(Invoke& call) {
  auto image = optional_image(call, "icon");
  if (!image) return std::unexpected(image.error());
  // For a null argument the pointer is empty, and TrayIcon::set_icon takes the icon away.
  return change_icon(call, [&](TrayIcon& icon) { return icon.set_icon(image->get()); });
}

// Template images belong to another platform's menu bar; here an icon shows as it is.
StockAnswer set_icon_as_template(Invoke& call) {
  auto on = Args(call).required_bool("asTemplate");
  if (!on) return std::unexpected(on.error());
  // The change does nothing, but going through change_icon still reports a bad or outdated handle.
  return change_icon(call, [](TrayIcon&) -> Done { return {}; });
}

StockAnswer set_menu(Invoke& call) {
  auto menu = menu::optional_menu(call, "menu");
  if (!menu) return std::unexpected(menu.error());
  return change_icon(call, [&](TrayIcon& icon) -> Done {
    // The lambda may move the menu out because change_icon runs it at most once, before this
    // function returns.
    icon.set_menu(std::move(*menu));
    return {};
  });
}

StockAnswer set_show_menu_on_left_click(Invoke& call) { return left_click_menu(call); }

StockAnswer set_menu_on_left_click(Invoke& call) { return left_click_menu(call); }

StockAnswer set_tooltip(Invoke& call) {
  auto tooltip = Args(call).optional_text("tooltip");
  if (!tooltip) return std::unexpected(tooltip.error());
  return change_icon(call, [&](TrayIcon& icon) -> Done {
    // A null or missing tooltip becomes the empty text, which clears the old one.
    icon.set_tooltip(tooltip->value_or(""));
    return {};
  });
}

StockAnswer set_title(Invoke& call) {
  auto title = Args(call).optional_text("title");
  if (!title) return std::unexpected(title.error());
  return change_icon(call, [&](TrayIcon& icon) -> Done {
    icon.set_title(title->value_or(""));
    return {};
  });
}

StockAnswer set_visible(Invoke& call) {
  auto visible = Args(call).required_bool("visible");
  if (!visible) return std::unexpected(visible.error());
  return change_icon(call, [&](TrayIcon& icon) -> Done {
    icon.set_visible(*visible);
    return {};
  });
}

StockAnswer set_temp_dir_path(Invoke& call) {
  auto path = Args(call).optional_text("path");
  if (!path) return std::unexpected(path.error());
  // Null goes back to the default folder.
  return change_icon(call, [&](TrayIcon& icon) { return icon.set_icon_folder(std::move(*path)); });
}

}  // namespace vumak::shell::stock::tray
