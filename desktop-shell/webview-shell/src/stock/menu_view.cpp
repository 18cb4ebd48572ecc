#include "menu_view.h"

#include <unordered_map>
#include <utility>

#include "vumak/shell/app.h"
#include "vumak/shell/gobject.h"
#include "vumak/shell/icon.h"

namespace vumak::shell::stock::menu {
namespace {

// Icons in menus are shown at this size, whatever the image's.
constexpr int icon_size = 16;

// What every widget of one menu bar or popup shares.
struct ViewContext {
  App* app = nullptr;
  GObjectPtr<GtkAccelGroup> group;  // null for a popup
};

// Kept on each widget that shows a node; the node lives as long as the widget shows it.
struct Shown {
  std::shared_ptr<Node> node;
  std::shared_ptr<ViewContext> context;
  GtkWidget* label = nullptr;  // of an item
  GtkWidget* image = nullptr;  // of an icon item
  std::optional<Accelerator> bound;
};

constexpr char shown_key[] = "vumak-menu-shown";

Shown* shown_of(GtkWidget* widget) {
  return static_cast<Shown*>(g_object_get_data(G_OBJECT(widget), shown_key));
}

void fill(GtkMenuShell* shell, const Node& menu, const std::shared_ptr<ViewContext>& context);

// Every widget that shows a node, by node, so that a change reaches them all.
class Views final : public Observer {
 public:
  static Views& instance() {
    static Views* views = [] {
      auto* made = new Views;  // lives as long as the process
      add_observer(made);
      return made;
    }();
    return *views;
  }

  Shown& track(GtkWidget* widget, std::shared_ptr<Node> node,
               std::shared_ptr<ViewContext> context) {
    const Node* key = node.get();
    auto* shown = new Shown;
    shown->node = std::move(node);
    shown->context = std::move(context);
    g_object_set_data_full(G_OBJECT(widget), shown_key, shown,
                           [](gpointer data) { delete static_cast<Shown*>(data); });
    widgets_.emplace(key, widget);
    g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), this);
    return *shown;
  }

  void changed(Node& node, Change change) override {
    const auto [first, last] = widgets_.equal_range(&node);
    std::vector<GtkWidget*> widgets;
    for (auto it = first; it != last; ++it) widgets.push_back(it->second);
    for (GtkWidget* widget : widgets) update(widget, *shown_of(widget), change);
  }

 private:
  static void on_destroy(GtkWidget* widget, gpointer data) {
    auto& views = *static_cast<Views*>(data);
    const Shown* shown = shown_of(widget);
    if (shown == nullptr) return;
    const auto [first, last] = views.widgets_.equal_range(shown->node.get());
    for (auto it = first; it != last; ++it) {
      if (it->second == widget) {
        views.widgets_.erase(it);
        break;
      }
    }
  }

  static void update(GtkWidget* widget, Shown& shown, Change change);

  std::unordered_multimap<const Node*, GtkWidget*> widgets_;
};

GObjectPtr<GdkPixbuf> icon_pixbuf(const IconPixels& icon) {
  auto pixbuf = make_pixbuf(RgbaImage{icon.rgba, icon.width, icon.height});
  if (!pixbuf) return nullptr;
  if (icon.width <= icon_size && icon.height <= icon_size) return std::move(*pixbuf);
  const double scale = static_cast<double>(icon_size) / std::max(icon.width, icon.height);
  return adopt(gdk_pixbuf_scale_simple(pixbuf->get(), std::max(1, int(icon.width * scale)),
                                       std::max(1, int(icon.height * scale)), GDK_INTERP_BILINEAR));
}

void show_icon(Shown& shown) {
  if (shown.image == nullptr) return;
  const auto& icon = shown.node->icon();
  auto pixbuf = icon ? icon_pixbuf(*icon) : nullptr;
  if (pixbuf) {
    gtk_image_set_from_pixbuf(GTK_IMAGE(shown.image), pixbuf.get());
  } else {
    gtk_image_clear(GTK_IMAGE(shown.image));
  }
}

// Binds the node's accelerator in the view's group, or only shows it in a popup.
void show_accelerator(GtkWidget* item, Shown& shown) {
  GtkAccelGroup* group = shown.context->group.get();
  const auto& accelerator = shown.node->accelerator();
  if (group != nullptr) {
    if (shown.bound)
      gtk_widget_remove_accelerator(item, group, shown.bound->key, shown.bound->modifiers);
    shown.bound.reset();
    if (accelerator) {
      gtk_widget_add_accelerator(item, "activate", group, accelerator->key, accelerator->modifiers,
                                 GTK_ACCEL_VISIBLE);
      shown.bound = accelerator;
    }
  } else if (shown.label != nullptr) {
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(shown.label), accelerator ? accelerator->key : 0,
                              accelerator ? accelerator->modifiers : GdkModifierType(0));
  }
}

void rebuild(GtkMenuShell* shell, Shown& shown) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* child = children; child != nullptr; child = child->next)
    gtk_widget_destroy(GTK_WIDGET(child->data));
  g_list_free(children);
  fill(shell, *shown.node, shown.context);
}

void Views::update(GtkWidget* widget, Shown& shown, Change change) {
  if (GTK_IS_MENU_SHELL(widget)) {
    if (change == Change::Items) rebuild(GTK_MENU_SHELL(widget), shown);
    return;
  }
  const Node& node = *shown.node;
  switch (change) {
    case Change::Text:
      if (shown.label != nullptr) gtk_label_set_text(GTK_LABEL(shown.label), node.text().c_str());
      break;
    case Change::Enabled:
      gtk_widget_set_sensitive(widget, node.enabled() ? TRUE : FALSE);
      break;
    case Change::Checked:
      if (GTK_IS_CHECK_MENU_ITEM(widget) &&
          (gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) != FALSE) != node.checked())
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), node.checked() ? TRUE : FALSE);
      break;
    case Change::Accelerator:
      show_accelerator(widget, shown);
      break;
    case Change::Icon:
      show_icon(shown);
      break;
    case Change::Items:
      break;  // the item's submenu is a shell of its own
  }
}

// The window an item acts on: up through the menus to what they are attached to, then to the
// top-level window.
GtkWindow* window_of(GtkWidget* widget) {
  GtkWidget* at = widget;
  while (at != nullptr) {
    if (GTK_IS_MENU(at)) {
      at = gtk_menu_get_attach_widget(GTK_MENU(at));
      continue;
    }
    GtkWidget* parent = gtk_widget_get_parent(at);
    if (parent == nullptr) return GTK_IS_WINDOW(at) ? GTK_WINDOW(at) : nullptr;
    at = parent;
  }
  return nullptr;
}

void on_activate(GtkMenuItem* item, gpointer) {
  Shown* shown = shown_of(GTK_WIDGET(item));
  if (shown == nullptr) return;
  const auto node = shown->node;  // the event may change the menu
  if (GTK_IS_CHECK_MENU_ITEM(item))
    node->set_checked(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) != FALSE);
  activate(*node, shown->context->app, window_of(GTK_WIDGET(item)));
}

GtkWidget* labelled_item(GtkWidget* item, Shown& shown, bool with_image) {
  GtkWidget* label = gtk_accel_label_new(shown.node->text().c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  shown.label = label;
  if (!with_image) {
    gtk_container_add(GTK_CONTAINER(item), label);
    return item;
  }
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  shown.image = gtk_image_new();
  gtk_box_pack_start(GTK_BOX(box), shown.image, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), box);
  show_icon(shown);
  return item;
}

GtkWidget* build_item(const std::shared_ptr<Node>& node,
                      const std::shared_ptr<ViewContext>& context) {
  if (node->is_separator()) {
    GtkWidget* separator = gtk_separator_menu_item_new();
    Views::instance().track(separator, node, context);
    return separator;
  }
  GtkWidget* item = node->kind() == Kind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
  Shown& shown = Views::instance().track(item, node, context);
  labelled_item(item, shown, node->kind() == Kind::Icon);
  gtk_widget_set_sensitive(item, node->enabled() ? TRUE : FALSE);
  if (node->kind() == Kind::Check)
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node->checked() ? TRUE : FALSE);
  if (node->kind() == Kind::Submenu) {
    GtkWidget* submenu = gtk_menu_new();
    if (context->group) gtk_menu_set_accel_group(GTK_MENU(submenu), context->group.get());
    Views::instance().track(submenu, node, context);
    fill(GTK_MENU_SHELL(submenu), *node, context);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
  } else {
    show_accelerator(item, shown);
    g_signal_connect(item, "activate", G_CALLBACK(on_activate), nullptr);
  }
  return item;
}

void fill(GtkMenuShell* shell, const Node& menu, const std::shared_ptr<ViewContext>& context) {
  for (const auto& node : menu.items()) {
    GtkWidget* item = build_item(node, context);
    gtk_menu_shell_append(shell, item);
    gtk_widget_show_all(item);
  }
}

GtkWidget* build_root(GtkWidget* shell, const std::shared_ptr<Node>& menu, App* app,
                      GtkAccelGroup* group) {
  auto context = std::make_shared<ViewContext>();
  context->app = app;
  if (group != nullptr)
    context->group = GObjectPtr<GtkAccelGroup>(GTK_ACCEL_GROUP(g_object_ref(group)));
  Views::instance().track(shell, menu, context);
  fill(GTK_MENU_SHELL(shell), *menu, context);
  return shell;
}

const char* editing_command(Predefined item) {
  switch (item) {
    case Predefined::Undo:
      return WEBKIT_EDITING_COMMAND_UNDO;
    case Predefined::Redo:
      return WEBKIT_EDITING_COMMAND_REDO;
    case Predefined::Cut:
      return WEBKIT_EDITING_COMMAND_CUT;
    case Predefined::Copy:
      return WEBKIT_EDITING_COMMAND_COPY;
    case Predefined::Paste:
      return WEBKIT_EDITING_COMMAND_PASTE;
    default:
      return WEBKIT_EDITING_COMMAND_SELECT_ALL;
  }
}

bool in_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native != nullptr && (gdk_window_get_state(native) & state) != 0;
}

void run_predefined(Predefined item, App* app, GtkWindow* window) {
  switch (item) {
    case Predefined::Separator:
      return;
    case Predefined::Quit:
      if (app != nullptr) app->exit(0);
      return;
    case Predefined::Undo:
    case Predefined::Redo:
    case Predefined::Cut:
    case Predefined::Copy:
    case Predefined::Paste:
    case Predefined::SelectAll:
      if (WebKitWebView* webview = window != nullptr ? webview_of(window) : nullptr)
        webkit_web_view_execute_editing_command(webview, editing_command(item));
      return;
    default:
      break;
  }
  if (window == nullptr) return;
  switch (item) {
    case Predefined::Minimize:
      gtk_window_iconify(window);
      break;
    case Predefined::Maximize:
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      break;
    case Predefined::Fullscreen:
      if (in_state(window, GDK_WINDOW_STATE_FULLSCREEN)) {
        gtk_window_unfullscreen(window);
      } else {
        gtk_window_fullscreen(window);
      }
      break;
    case Predefined::CloseWindow:
      gtk_window_close(window);
      break;
    default:
      break;
  }
}

}  // namespace

GtkWidget* build_menu_bar(const std::shared_ptr<Node>& menu, App* app, GtkAccelGroup* group) {
  return build_root(gtk_menu_bar_new(), menu, app, group);
}

GtkWidget* build_popup_menu(const std::shared_ptr<Node>& menu, App* app) {
  return build_root(gtk_menu_new(), menu, app, nullptr);
}

void activate(const Node& item, App* app, GtkWindow* window) {
  if (item.kind() == Kind::Predefined) {
    run_predefined(item.predefined(), app, window);
    return;
  }
  if (app != nullptr) app->emit(std::string(menu_event), Json{{"id", item.id()}});
}

WebKitWebView* webview_of(GtkWindow* window) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  if (child == nullptr) return nullptr;
  if (WEBKIT_IS_WEB_VIEW(child)) return WEBKIT_WEB_VIEW(child);
  if (!GTK_IS_BOX(child)) return nullptr;
  WebKitWebView* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(child));
  for (GList* c = children; c != nullptr && found == nullptr; c = c->next)
    if (WEBKIT_IS_WEB_VIEW(c->data)) found = WEBKIT_WEB_VIEW(c->data);
  g_list_free(children);
  return found;
}

}  // namespace vumak::shell::stock::menu
