// A menu exported on D-Bus as com.canonical.dbusmenu, the form in which tray hosts read and
// show a tray icon's menu: the layout of a menu node tree under numbered items, its changes
// announced as new layout revisions, and the hosts' clicks handed back. Main thread only.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "menu_model.h"

namespace vumak::shell::stock::tray {

class DbusMenu final : public menu::Observer {
 public:
  // Called for a click on an item (a check item's mark already turned).
  using Activated = std::function<void(const menu::Node& item)>;

  explicit DbusMenu(Activated on_activated);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  // Serves the menu at `path` on `connection` until the menu goes.
  bool serve(GDBusConnection* connection, const char* path);

  // The menu shown; none leaves the exported menu empty.
  void set_menu(std::shared_ptr<menu::Node> menu);
  const std::shared_ptr<menu::Node>& menu() const { return menu_; }
  std::uint32_t revision() const { return revision_; }

  // The answers of the interface's methods, as GVariant values of their reply types.
  // GetLayout: (u(ia{sv}av)); null for an unknown parent.
  GVariant* layout(std::int32_t parent, std::int32_t depth, const std::vector<std::string>& names);
  // GetGroupProperties: (a(ia{sv})), unknown ids left out.
  GVariant* group_properties(const std::vector<std::int32_t>& ids,
                             const std::vector<std::string>& names);
  // Event: false for an id that names no item.
  bool event(std::int32_t id, const std::string& event_id);

 private:
  void changed(menu::Node& node, menu::Change change) override;
  // A new revision of the layout, told to the hosts.
  void announce();
  std::int32_t id_of(const std::shared_ptr<menu::Node>& node);
  std::shared_ptr<menu::Node> node_of(std::int32_t id) const;
  GVariant* item(const std::shared_ptr<menu::Node>& node, std::int32_t id, std::int32_t depth,
                 const std::vector<std::string>& names);
  GVariant* properties(const menu::Node* node, const std::vector<std::string>& names);

  Activated on_activated_;
  std::shared_ptr<menu::Node> menu_;
  std::uint32_t revision_ = 1;
  // Item numbers stay with their nodes while the menu is exported; 0 is the root.
  std::map<const menu::Node*, std::int32_t> ids_;
  std::map<std::int32_t, std::weak_ptr<menu::Node>> nodes_;
  std::int32_t next_id_ = 1;
  GDBusConnection* connection_ = nullptr;  // held by the tray icon that serves the menu
  std::string path_;
  guint registration_ = 0;
};

}  // namespace vumak::shell::stock::tray
