// The menu area: menus and their items as page resources, shown as GTK menu bars above a
// window's webview, as popup menus and in tray icons (tray.cpp).
#include "menu.h"

#include <utility>
#include <vector>

#include "area.h"
#include "menu_view.h"
#include "vumak/shell/image.h"

namespace vumak::shell::stock::menu {
namespace {

// Nested item descriptions go no deeper than menus may nest.
constexpr std::size_t max_description_depth = max_depth + 1;

bool held(const ResourceTable& table, const Node& node) {
  return node.rid != 0 && table.get(node.rid).get() == &node;
}

// The item as the page sees it. An item of a menu that the page holds is the page's even when
// it closed the item's resource: it gets a resource id again.
Json describe(ResourceTable& table, const std::shared_ptr<Node>& node) {
  if (!held(table, *node)) node->rid = table.add(node);
  return {{"rid", node->rid}, {"kind", kind_name(node->kind())}, {"id", node->id()}};
}

Json describe_or_null(ResourceTable& table, const std::shared_ptr<Node>& node) {
  return node ? describe(table, node) : Json(nullptr);
}

std::expected<std::shared_ptr<Node>, std::string> node_by_rid(const Invoke& call,
                                                              std::uint64_t rid) {
  return resource_of<Node>(call, rid, "no menu or menu item");
}

std::expected<std::shared_ptr<Node>, std::string> node_of(const Invoke& call,
                                                          std::string_view key = "rid") {
  auto rid = Args(call).required_u64(key);
  if (!rid) return std::unexpected(rid.error());
  return node_by_rid(call, *rid);
}

std::string lacks(const Node& node, std::string_view what) {
  return std::string(kind_name(node.kind())) + " " + node.id() + " has no " + std::string(what);
}

std::expected<std::shared_ptr<Node>, std::string> container_of(const Invoke& call) {
  auto node = node_of(call);
  if (node && !(*node)->holds_items())
    return std::unexpected(std::string(kind_name((*node)->kind())) + " holds no items");
  return node;
}

std::expected<IconPixels, std::string> icon_by_rid(const Invoke& call, const Args& args,
                                                   const Json& value) {
  if (!value.is_number_unsigned())
    return std::unexpected(args.invalid("icon", "expected the resource id of an image"));
  auto image = resource_of<Image>(call, value.get<std::uint64_t>(), "not an image");
  if (!image) return std::unexpected(image.error());
  return IconPixels{(*image)->rgba(), (*image)->width(), (*image)->height()};
}

// Makes nodes from a page's descriptions; they reach the resource table only once the whole
// description has been read, so that a failed call leaves nothing behind.
class Maker {
 public:
  explicit Maker(const Invoke& call) : call_(call) {}

  std::expected<std::shared_ptr<Node>, std::string> make(const Args& args, std::size_t depth);

  // One item, a list of them, each a resource id or a description.
  std::expected<std::vector<std::shared_ptr<Node>>, std::string> items(const Args& args,
                                                                       std::size_t depth);

  // Puts the made nodes into the page's table.
  void keep(ResourceTable& table) {
    for (auto& node : made_) node->rid = table.add(node);
    made_.clear();
  }

 private:
  std::expected<std::shared_ptr<Node>, std::string> item(const Args& args, const Json& value,
                                                         std::size_t depth);

  const Invoke& call_;
  std::vector<std::shared_ptr<Node>> made_;
};

std::expected<std::shared_ptr<Node>, std::string> Maker::make(const Args& args, std::size_t depth) {
  if (depth > max_description_depth)
    return std::unexpected("submenus nest at most " + std::to_string(max_depth) + " deep");
  auto kind_text = args.required_text("kind");
  if (!kind_text) return std::unexpected(kind_text.error());
  const auto kind = kind_from_name(*kind_text);
  if (!kind) return std::unexpected(args.invalid("kind", "unknown menu kind " + *kind_text));
  auto id = args.optional_text("id");
  if (!id) return std::unexpected(id.error());
  Predefined predefined = Predefined::Separator;
  if (*kind == Kind::Predefined) {
    auto name = args.required_text("item");
    if (!name) return std::unexpected(name.error());
    const auto found = predefined_from_name(*name);
    if (!found) return std::unexpected(args.invalid("item", "unknown predefined item " + *name));
    predefined = *found;
  }
  auto node = Node::make(*kind, id->value_or(""), predefined);

  auto text = args.optional_text("text");
  if (!text) return std::unexpected(text.error());
  if (*text && node->has_text()) node->set_text(std::move(**text));
  auto enabled = args.optional_bool("enabled");
  if (!enabled) return std::unexpected(enabled.error());
  if (*enabled) node->set_enabled(**enabled);
  auto checked = args.optional_bool("checked");
  if (!checked) return std::unexpected(checked.error());
  if (*checked && *kind == Kind::Check) node->set_checked(**checked);
  auto accelerator = args.optional_text("accelerator");
  if (!accelerator) return std::unexpected(accelerator.error());
  if (*accelerator) {
    if (!node->takes_accelerator()) return std::unexpected(lacks(*node, "accelerator"));
    auto parsed = parse_accelerator(**accelerator);
    if (!parsed) return std::unexpected(parsed.error());
    node->set_accelerator(*parsed);
  }
  auto icon = args.optional_value("icon");
  if (!icon) return std::unexpected(icon.error());
  if (*icon && !(*icon)->is_null()) {
    if (*kind != Kind::Icon) return std::unexpected(lacks(*node, "icon"));
    auto pixels = icon_by_rid(call_, args, **icon);
    if (!pixels) return std::unexpected(pixels.error());
    node->set_icon(std::move(*pixels));
  }
  auto listed = args.optional_value("items");
  if (!listed) return std::unexpected(listed.error());
  if (*listed && !(*listed)->is_null()) {
    if (!node->holds_items())
      return std::unexpected(std::string(kind_name(*kind)) + " holds no items");
    auto children = items(args, depth);
    if (!children) return std::unexpected(children.error());
    for (auto& child : *children) {
      if (auto put = node->insert(node->items().size(), std::move(child)); !put)
        return std::unexpected(put.error());
    }
  }
  made_.push_back(node);
  return node;
}

std::expected<std::vector<std::shared_ptr<Node>>, std::string> Maker::items(const Args& args,
                                                                            std::size_t depth) {
  auto value = args.required_value("items");
  if (!value) return std::unexpected(value.error());
  std::vector<std::shared_ptr<Node>> nodes;
  const auto add = [&](const Json& one) -> std::expected<void, std::string> {
    auto node = item(args, one, depth);
    if (!node) return std::unexpected(node.error());
    nodes.push_back(std::move(*node));
    return {};
  };
  if (value->is_array()) {
    for (const Json& one : *value)
      if (auto added = add(one); !added) return std::unexpected(added.error());
  } else if (auto added = add(*value); !added) {
    return std::unexpected(added.error());
  }
  return nodes;
}

std::expected<std::shared_ptr<Node>, std::string> Maker::item(const Args& args, const Json& value,
                                                              std::size_t depth) {
  if (value.is_number_unsigned()) return node_by_rid(call_, value.get<std::uint64_t>());
  if (!value.is_object())
    return std::unexpected(
        args.invalid("items", "expected menu items: resource ids or item descriptions"));
  const Payload nested = Payload::from_json(value);
  return make(Args(call_.command, nested), depth + 1);
}

// Inserts the call's items at `position` (the end when none).
StockAnswer put_items(Invoke& call, std::optional<std::size_t> position) {
  auto menu = container_of(call);
  if (!menu) return std::unexpected(menu.error());
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  const Args args(call);
  Maker maker(call);
  auto items = maker.items(args, 0);
  if (!items) return std::unexpected(items.error());
  std::size_t at = position.value_or((*menu)->items().size());
  std::vector<std::shared_ptr<Node>> put;
  for (auto& item : *items) {
    if (auto done = (*menu)->insert(at, item); !done) {
      for (const auto& undo : put) (*menu)->remove(*undo);
      return std::unexpected(done.error());
    }
    put.push_back(item);
    ++at;
  }
  maker.keep(**table);
  return Json(nullptr);
}

template <class Read>
StockAnswer read_item(Invoke& call, Read read) {
  auto node = node_of(call);
  if (!node) return std::unexpected(node.error());
  return read(**node);
}

// --- where menus are shown -----------------------------------------------------------------

// The menu of every window without one of its own, and whether new windows are watched for.
struct AppMenuState {
  std::shared_ptr<Node> menu;
  bool watching = false;
};

// What a window shows: its own menu, else the application's; kept on the GTK window.
struct WindowMenus {
  std::shared_ptr<Node> own;
  std::shared_ptr<Node> shown;
  GtkWidget* bar = nullptr;
  GObjectPtr<GtkAccelGroup> group;
};

constexpr char window_menus_key[] = "vumak-window-menus";

WindowMenus& window_menus(GtkWindow* window) {
  auto* menus = static_cast<WindowMenus*>(g_object_get_data(G_OBJECT(window), window_menus_key));
  if (menus == nullptr) {
    menus = new WindowMenus;
    g_object_set_data_full(G_OBJECT(window), window_menus_key, menus,
                           [](gpointer data) { delete static_cast<WindowMenus*>(data); });
  }
  return *menus;
}

AppMenuState* app_menu_state(App* app) {
  if (app == nullptr) return nullptr;
  app->emplace_state<AppMenuState>();
  return app->try_state<AppMenuState>();
}

// Puts `bar` above the webview: the first bar moves the webview into a box beneath it.
void place_above_webview(GtkWindow* window, GtkWidget* bar) {
  WebKitWebView* webview = webview_of(window);
  if (webview == nullptr) return;
  GtkWidget* view = GTK_WIDGET(webview);
  GtkWidget* box = gtk_widget_get_parent(view);
  if (box == GTK_WIDGET(window)) {
    const bool focused = gtk_widget_has_focus(view) != FALSE;
    box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_ref(view);
    gtk_container_remove(GTK_CONTAINER(window), view);
    gtk_box_pack_end(GTK_BOX(box), view, TRUE, TRUE, 0);
    g_object_unref(view);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show(box);
    if (focused) gtk_widget_grab_focus(view);
  }
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(box), bar, 0);
  gtk_widget_show_all(bar);
}

// Shows the window's own menu, else the application's, else none.
void refresh(GtkWindow* window, App* app) {
  WindowMenus& menus = window_menus(window);
  AppMenuState* state = app_menu_state(app);
  auto wanted = menus.own ? menus.own : (state != nullptr ? state->menu : nullptr);
  if (wanted == menus.shown) return;
  if (menus.bar != nullptr) gtk_widget_destroy(menus.bar);
  menus.bar = nullptr;
  if (menus.group) gtk_window_remove_accel_group(window, menus.group.get());
  menus.group.reset();
  menus.shown = wanted;
  if (!wanted) return;
  menus.group = adopt(gtk_accel_group_new());
  gtk_window_add_accel_group(window, menus.group.get());
  menus.bar = build_menu_bar(wanted, app, menus.group.get());
  place_above_webview(window, menus.bar);
}

void on_window_added(GtkApplication*, GtkWindow* window, gpointer app) {
  if (webview_of(window) != nullptr) refresh(window, static_cast<App*>(app));
}

std::expected<GtkWindow*, std::string> gtk_window_of(const Window& window) {
  GtkWindow* found = nullptr;
  auto done = window.with_webview([&](WebKitWebView* webview) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(webview));
    if (GTK_IS_WINDOW(top)) found = GTK_WINDOW(top);
  });
  if (!done) return std::unexpected(std::move(done.error().message));
  if (found == nullptr) return std::unexpected(std::string("the window holds no webview"));
  return found;
}

// The menu or submenu that `rid` names; nothing for null.
std::expected<std::shared_ptr<Node>, std::string> menu_or_none(const Invoke& call) {
  auto value = Args(call).required_value("rid");
  if (!value) return std::unexpected(value.error());
  if (value->is_null()) return nullptr;
  auto node = node_of(call);
  if (!node) return node;
  if (!(*node)->holds_items())
    return std::unexpected(std::string(kind_name((*node)->kind())) + " is no menu");
  return node;
}

// A position in the window: {x, y} in logical pixels, or {"type": "Physical", x, y}.
std::expected<std::optional<std::pair<double, double>>, std::string> popup_position(
    const Args& args, double scale) {
  auto at = args.optional_value("at");
  if (!at) return std::unexpected(at.error());
  if (!*at || (*at)->is_null()) return std::nullopt;
  const Json& p = **at;
  if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p["x"].is_number() ||
      !p["y"].is_number())
    return std::unexpected(args.invalid("at", "expected a position {x, y}"));
  double x = p["x"].get<double>();
  double y = p["y"].get<double>();
  if (p.contains("type") && p["type"] == "Physical") {
    x /= scale;
    y /= scale;
  }
  return std::pair(x, y);
}

void on_popup_done(GtkMenuShell* menu, gpointer) {
  // The activated item runs after the menu closes; destroy it only then.
  g_idle_add(
      [](gpointer data) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(data));
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(menu));
}

}  // namespace

std::expected<std::shared_ptr<Node>, std::string> optional_menu(const Invoke& call,
                                                                std::string_view key) {
  auto value = Args(call).optional_value(key);
  if (!value) return std::unexpected(value.error());
  if (!*value || (*value)->is_null()) return nullptr;
  auto node = node_of(call, key);
  if (!node) return node;
  if (!(*node)->holds_items())
    return std::unexpected(std::string(kind_name((*node)->kind())) + " is no menu");
  return node;
}

StockAnswer create(Invoke& call) {
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  Maker maker(call);
  auto node = maker.make(Args(call), 0);
  if (!node) return std::unexpected(node.error());
  maker.keep(**table);
  return describe(**table, *node);
}

StockAnswer create_default(Invoke& call) {
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  auto menu = Node::make(Kind::Menu, "");
  const auto submenu = [&](std::string text, std::initializer_list<Predefined> items) {
    auto sub = Node::make(Kind::Submenu, "");
    sub->set_text(std::move(text));
    for (Predefined item : items)
      (void)sub->insert(sub->items().size(), Node::make(Kind::Predefined, "", item));
    (void)menu->insert(menu->items().size(), sub);
  };
  const std::string name = call.app != nullptr ? call.app->config().product_name : "";
  submenu(name, {Predefined::Quit});
  submenu("Edit",
          {Predefined::Undo, Predefined::Redo, Predefined::Separator, Predefined::Cut,
           Predefined::Copy, Predefined::Paste, Predefined::Separator, Predefined::SelectAll});
  submenu("View", {Predefined::Fullscreen});
  submenu("Window", {Predefined::Minimize, Predefined::Maximize});
  return describe(**table, menu);
}

StockAnswer append(Invoke& call) { return put_items(call, std::nullopt); }

StockAnswer prepend(Invoke& call) { return put_items(call, 0); }

StockAnswer insert(Invoke& call) {
  auto position = Args(call).required_u64("position");
  if (!position) return std::unexpected(position.error());
  return put_items(call, static_cast<std::size_t>(*position));
}

StockAnswer remove(Invoke& call) {
  auto menu = container_of(call);
  if (!menu) return std::unexpected(menu.error());
  auto item = node_of(call, "item");
  if (!item) return std::unexpected(item.error());
  if (!(*menu)->remove(**item))
    return std::unexpected("the item " + (*item)->id() + " is not in this menu");
  return Json(nullptr);
}

StockAnswer remove_at(Invoke& call) {
  auto menu = container_of(call);
  if (!menu) return std::unexpected(menu.error());
  auto position = Args(call).required_u64("position");
  if (!position) return std::unexpected(position.error());
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  return describe_or_null(**table, (*menu)->remove_at(static_cast<std::size_t>(*position)));
}

StockAnswer get(Invoke& call) {
  auto menu = container_of(call);
  if (!menu) return std::unexpected(menu.error());
  auto id = Args(call).required_text("id");
  if (!id) return std::unexpected(id.error());
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  for (const auto& item : (*menu)->items())
    if (item->id() == *id) return describe(**table, item);
  return Json(nullptr);
}

StockAnswer items(Invoke& call) {
  auto menu = container_of(call);
  if (!menu) return std::unexpected(menu.error());
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  Json list = Json::array();
  for (const auto& item : (*menu)->items()) list.push_back(describe(**table, item));
  return list;
}

StockAnswer text(Invoke& call) {
  return read_item(call, [](const Node& node) -> StockAnswer {
    if (!node.has_text()) return std::unexpected(lacks(node, "text"));
    return Json(node.text());
  });
}

StockAnswer set_text(Invoke& call) {
  auto node = node_of(call);
  if (!node) return std::unexpected(node.error());
  auto text = Args(call).required_text("text");
  if (!text) return std::unexpected(text.error());
  if (!(*node)->has_text()) return std::unexpected(lacks(**node, "text"));
  (*node)->set_text(std::move(*text));
  return Json(nullptr);
}

StockAnswer is_enabled(Invoke& call) {
  return read_item(call, [](const Node& node) -> StockAnswer {
    if (!node.has_text()) return std::unexpected(lacks(node, "enabled state"));
    return Json(node.enabled());
  });
}

StockAnswer set_enabled(Invoke& call) {
  auto node = node_of(call);
  if (!node) return std::unexpected(node.error());
  auto enabled = Args(call).required_bool("enabled");
  if (!enabled) return std::unexpected(enabled.error());
  if (!(*node)->has_text()) return std::unexpected(lacks(**node, "enabled state"));
  (*node)->set_enabled(*enabled);
  return Json(nullptr);
}

StockAnswer is_checked(Invoke& call) {
  return read_item(call, [](const Node& node) -> StockAnswer {
    if (node.kind() != Kind::Check) return std::unexpected(lacks(node, "check mark"));
    return Json(node.checked());
  });
}

StockAnswer set_checked(Invoke& call) {
  auto node = node_of(call);
  if (!node) return std::unexpected(node.error());
  auto checked = Args(call).required_bool("checked");
  if (!checked) return std::unexpected(checked.error());
  if ((*node)->kind() != Kind::Check) return std::unexpected(lacks(**node, "check mark"));
  (*node)->set_checked(*checked);
  return Json(nullptr);
}

StockAnswer set_accelerator(Invoke& call) {
  auto node = node_of(call);
  if (!node) return std::unexpected(node.error());
  auto text = Args(call).optional_text("accelerator");
  if (!text) return std::unexpected(text.error());
  if (!(*node)->takes_accelerator()) return std::unexpected(lacks(**node, "accelerator"));
  std::optional<Accelerator> accelerator;
  if (*text) {
    auto parsed = parse_accelerator(**text);
    if (!parsed) return std::unexpected(parsed.error());
    accelerator = *parsed;
  }
  (*node)->set_accelerator(accelerator);
  return Json(nullptr);
}

StockAnswer set_icon(Invoke& call) {
  auto node = node_of(call);
  if (!node) return std::unexpected(node.error());
  const Args args(call);
  auto icon = args.optional_value("icon");
  if (!icon) return std::unexpected(icon.error());
  if ((*node)->kind() != Kind::Icon) return std::unexpected(lacks(**node, "icon"));
  if (!*icon || (*icon)->is_null()) {
    (*node)->set_icon(std::nullopt);
    return Json(nullptr);
  }
  auto pixels = icon_by_rid(call, args, **icon);
  if (!pixels) return std::unexpected(pixels.error());
  (*node)->set_icon(std::move(*pixels));
  return Json(nullptr);
}

StockAnswer popup(Invoke& call) {
  auto menu = container_of(call);
  if (!menu) return std::unexpected(menu.error());
  auto window = target_window(call);
  if (!window) return std::unexpected(window.error());
  auto scale = window->scale_factor();
  if (!scale) return std::unexpected(std::move(scale.error().message));
  auto position = popup_position(Args(call), *scale);
  if (!position) return std::unexpected(position.error());
  auto gtk_window = gtk_window_of(*window);
  if (!gtk_window) return std::unexpected(gtk_window.error());
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(*gtk_window));
  if (native == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(*gtk_window)))
    return std::unexpected(std::string("the window is not shown"));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(native));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return std::unexpected(std::string("no pointer to show the menu with"));
  GdkRectangle at{0, 0, 1, 1};
  if (*position) {
    at.x = static_cast<int>((*position)->first);
    at.y = static_cast<int>((*position)->second);
  } else {
    gdk_window_get_device_position(native, pointer, &at.x, &at.y, nullptr);
  }
  WebKitWebView* webview = webview_of(*gtk_window);
  if (webview == nullptr) return std::unexpected(std::string("the window holds no webview"));
  GtkWidget* shown = build_popup_menu(*menu, call.app);
  // Attached to the webview, its items act on that window.
  gtk_menu_attach_to_widget(GTK_MENU(shown), GTK_WIDGET(webview), nullptr);
  g_signal_connect(shown, "deactivate", G_CALLBACK(on_popup_done), nullptr);
  gtk_widget_show_all(shown);
  // A page's call comes with no input event; without one the menu would take no grab and
  // the keyboard would go on to the window under it.
  GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
  trigger->button.window = GDK_WINDOW(g_object_ref(native));
  trigger->button.time = GDK_CURRENT_TIME;
  gdk_event_set_device(trigger, pointer);
  gtk_menu_popup_at_rect(GTK_MENU(shown), native, &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  return Json(nullptr);
}

StockAnswer set_as_app_menu(Invoke& call) {
  auto menu = menu_or_none(call);
  if (!menu) return std::unexpected(menu.error());
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  AppMenuState* state = app_menu_state(call.app);
  if (state == nullptr) return std::unexpected(std::string("the call comes from no application"));
  auto previous = std::exchange(state->menu, *menu);
  for (const Window& window : call.app->windows()) {
    auto gtk_window = gtk_window_of(window);
    if (!gtk_window) continue;
    if (!state->watching) {
      // Windows opened later get the menu bar too.
      if (GtkApplication* application = gtk_window_get_application(*gtk_window)) {
        g_signal_connect(application, "window-added", G_CALLBACK(on_window_added), call.app);
        state->watching = true;
      }
    }
    refresh(*gtk_window, call.app);
  }
  return previous && held(**table, *previous) ? describe(**table, previous) : Json(nullptr);
}

StockAnswer set_as_window_menu(Invoke& call) {
  auto menu = menu_or_none(call);
  if (!menu) return std::unexpected(menu.error());
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  auto window = target_window(call);
  if (!window) return std::unexpected(window.error());
  auto gtk_window = gtk_window_of(*window);
  if (!gtk_window) return std::unexpected(gtk_window.error());
  auto previous = std::exchange(window_menus(*gtk_window).own, *menu);
  refresh(*gtk_window, call.app);
  return previous && held(**table, *previous) ? describe(**table, previous) : Json(nullptr);
}

// Roles of the application menu on another platform; nothing here has them.
StockAnswer set_as_windows_menu(Invoke& call) {
  auto menu = container_of(call);
  if (!menu) return std::unexpected(menu.error());
  return Json(nullptr);
}

StockAnswer set_as_help_menu(Invoke& call) { return set_as_windows_menu(call); }

}  // namespace vumak::shell::stock::menu
