#include "dbus_menu.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <utility>

#include "vumak/shell/icon.h"

namespace vumak::shell::stock::tray {
namespace {

constexpr char interface_name[] = "com.canonical.dbusmenu";

constexpr char introspection[] = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(introspection, nullptr);
  return info->interfaces[0];
}

std::vector<std::string> strings_of(GVariant* array) {
  std::vector<std::string> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  const char* text = nullptr;
  while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
  return out;
}

std::vector<std::int32_t> ints_of(GVariant* array) {
  std::vector<std::int32_t> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  gint32 n = 0;
  while (g_variant_iter_next(&iter, "i", &n)) out.push_back(n);
  return out;
}

// "_" marks a mnemonic in these labels; a page's text is shown as it is.
std::string label_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

GVariant* png_of(const menu::IconPixels& icon) {
  auto pixbuf = make_pixbuf(RgbaImage{icon.rgba, icon.width, icon.height});
  if (!pixbuf) return nullptr;
  gchar* data = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(pixbuf->get(), &data, &size, "png", nullptr, nullptr))
    return nullptr;
  GBytes* bytes = g_bytes_new_take(data, size);
  GVariant* value = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
  g_bytes_unref(bytes);
  return value;
}

GVariant* shortcut_of(const Accelerator& accelerator) {
  GVariantBuilder keys;
  g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
  for (const std::string& part : accelerator_parts(accelerator))
    g_variant_builder_add(&keys, "s", part.c_str());
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("aas"));
  g_variant_builder_add_value(&all, g_variant_builder_end(&keys));
  return g_variant_builder_end(&all);
}

void method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto& self = *static_cast<DbusMenu*>(data);
  const std::string name = method;
  if (name == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = 0;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    GVariant* reply = self.layout(parent, depth, strings_of(names));
    g_variant_unref(names);
    if (reply == nullptr) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "no item %d", parent);
      return;
    }
    g_dbus_method_invocation_return_value(invocation, reply);
  } else if (name == "GetGroupProperties") {
    GVariant* ids = nullptr;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &names);
    GVariant* reply = self.group_properties(ints_of(ids), strings_of(names));
    g_variant_unref(ids);
    g_variant_unref(names);
    g_dbus_method_invocation_return_value(invocation, reply);
  } else if (name == "GetProperty") {
    gint32 id = 0;
    const char* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    GVariant* all = self.group_properties({id}, {property});
    GVariant* value = nullptr;
    GVariantIter* items = nullptr;
    g_variant_get(all, "(a(ia{sv}))", &items);
    gint32 found_id = 0;
    GVariant* props = nullptr;
    if (g_variant_iter_next(items, "(i@a{sv})", &found_id, &props)) {
      value = g_variant_lookup_value(props, property, nullptr);
      g_variant_unref(props);
    }
    g_variant_iter_free(items);
    g_variant_unref(g_variant_ref_sink(all));
    if (value == nullptr) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "no property %s of item %d", property, id);
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (name == "Event") {
    gint32 id = 0;
    const char* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    if (!self.event(id, event)) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "no item %d", id);
      return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const char* event = nullptr;
    GVariant* value = nullptr;
    guint32 time = 0;
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, &value, &time)) {
      const std::string event_id = event;  // the text lives in the item being iterated
      g_variant_unref(value);
      if (!self.event(id, event_id)) g_variant_builder_add(&errors, "i", id);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
  } else if (name == "AboutToShow") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (name == "AboutToShowGroup") {
    GVariant* none[] = {g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                        g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)};
    g_dbus_method_invocation_return_value(invocation, g_variant_new_tuple(none, 2));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method);
  }
}

GVariant* get_property(GDBusConnection*, const char*, const char*, const char*,
                       const char* property, GError** error, gpointer) {
  const std::string name = property;
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

constexpr GDBusInterfaceVTable vtable = {method_call, get_property, nullptr, {}};

}  // namespace

DbusMenu::DbusMenu(Activated on_activated) : on_activated_(std::move(on_activated)) {
  menu::add_observer(this);
}

DbusMenu::~DbusMenu() {
  menu::remove_observer(this);
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
}

bool DbusMenu::serve(GDBusConnection* connection, const char* path) {
  connection_ = connection;
  path_ = path;
  registration_ = g_dbus_connection_register_object(connection, path, interface_info(), &vtable,
                                                    this, nullptr, nullptr);
  return registration_ != 0;
}

void DbusMenu::set_menu(std::shared_ptr<menu::Node> menu) {
  menu_ = std::move(menu);
  ids_.clear();
  nodes_.clear();
  announce();
}

void DbusMenu::changed(menu::Node& node, menu::Change) {
  if (menu_ && menu_->contains(node)) announce();
}

void DbusMenu::announce() {
  ++revision_;
  if (registration_ != 0)
    g_dbus_connection_emit_signal(connection_, nullptr, path_.c_str(), interface_name,
                                  "LayoutUpdated", g_variant_new("(ui)", revision_, 0), nullptr);
}

std::int32_t DbusMenu::id_of(const std::shared_ptr<menu::Node>& node) {
  if (node == menu_) return 0;
  const auto found = ids_.find(node.get());
  // A number whose node has gone may come back with a new node at the same address.
  if (found != ids_.end() && nodes_[found->second].lock() == node) return found->second;
  const std::int32_t id = next_id_++;
  ids_[node.get()] = id;
  nodes_[id] = node;
  return id;
}

std::shared_ptr<menu::Node> DbusMenu::node_of(std::int32_t id) const {
  if (id == 0) return menu_;
  const auto found = nodes_.find(id);
  if (found == nodes_.end()) return nullptr;
  auto node = found->second.lock();
  // Only what the menu still holds.
  return node && menu_ && menu_->contains(*node) ? node : nullptr;
}

GVariant* DbusMenu::properties(const menu::Node* node, const std::vector<std::string>& names) {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  const auto add = [&](const char* name, GVariant* value) {
    if (value == nullptr) return;
    if (names.empty() || std::ranges::find(names, name) != names.end()) {
      g_variant_builder_add(&props, "{sv}", name, value);
    } else {
      g_variant_unref(g_variant_ref_sink(value));
    }
  };
  if (node == nullptr || node == menu_.get()) {
    add("children-display", g_variant_new_string("submenu"));
    return g_variant_builder_end(&props);
  }
  if (node->is_separator()) {
    add("type", g_variant_new_string("separator"));
    return g_variant_builder_end(&props);
  }
  add("label", g_variant_new_string(label_text(node->text()).c_str()));
  add("enabled", g_variant_new_boolean(node->enabled()));
  add("visible", g_variant_new_boolean(TRUE));
  if (node->kind() == menu::Kind::Check) {
    add("toggle-type", g_variant_new_string("checkmark"));
    add("toggle-state", g_variant_new_int32(node->checked() ? 1 : 0));
  }
  if (node->kind() == menu::Kind::Submenu) add("children-display", g_variant_new_string("submenu"));
  if (node->icon()) add("icon-data", png_of(*node->icon()));
  if (node->accelerator()) add("shortcut", shortcut_of(*node->accelerator()));
  return g_variant_builder_end(&props);
}

GVariant* DbusMenu::item(const std::shared_ptr<menu::Node>& node, std::int32_t id,
                         std::int32_t depth, const std::vector<std::string>& names) {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (node && depth != 0) {
    for (const auto& child : node->items())
      g_variant_builder_add(&children, "v",
                            item(child, id_of(child), depth < 0 ? depth : depth - 1, names));
  }
  return g_variant_new("(i@a{sv}av)", id, properties(node.get(), names), &children);
}

GVariant* DbusMenu::layout(std::int32_t parent, std::int32_t depth,
                           const std::vector<std::string>& names) {
  auto node = node_of(parent);
  if (!node && parent != 0) return nullptr;
  return g_variant_new("(u@(ia{sv}av))", revision_, item(node, parent, depth, names));
}

GVariant* DbusMenu::group_properties(const std::vector<std::int32_t>& ids,
                                     const std::vector<std::string>& names) {
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("a(ia{sv})"));
  for (std::int32_t id : ids) {
    auto node = node_of(id);
    if (!node && id != 0) continue;
    g_variant_builder_add(&all, "(i@a{sv})", id, properties(node.get(), names));
  }
  return g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&all));
}

bool DbusMenu::event(std::int32_t id, const std::string& event_id) {
  auto node = node_of(id);
  if (!node) return false;
  if (event_id != "clicked" || id == 0 || !node->enabled() || node->holds_items() ||
      node->is_separator())
    return true;
  if (node->kind() == menu::Kind::Check) node->set_checked(!node->checked());
  if (on_activated_) on_activated_(*node);
  return true;
}

}  // namespace vumak::shell::stock::tray
