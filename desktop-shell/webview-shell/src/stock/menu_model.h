// Menus as pages hold them: a tree of nodes (menus, submenus and items) that the menu area
// makes and changes, and that GTK menus and exported tray menus show. The tree knows nothing of
// how it is shown; whatever shows it observes its changes. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accelerator.h"
#include "vumak/shell/resources.h"

namespace vumak::shell::stock::menu {

enum class Kind : std::uint8_t { Menu, Submenu, Text, Check, Icon, Predefined };

// The items whose action the shell itself carries out.
enum class Predefined : std::uint8_t {
  Separator,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Minimize,
  Maximize,
  Fullscreen,
  CloseWindow,
  Quit,
};

// The names pages use: "Menu", "Submenu", "MenuItem", "CheckMenuItem", "IconMenuItem",
// "PredefinedMenuItem".
std::string_view kind_name(Kind kind);
std::optional<Kind> kind_from_name(std::string_view name);

struct PredefinedItem {
  Predefined item;
  std::string_view name;         // "SelectAll"
  std::string_view text;         // "Select All"; empty for the separator
  std::string_view accelerator;  // empty for none
};
const PredefinedItem& predefined_item(Predefined item);
std::optional<Predefined> predefined_from_name(std::string_view name);

// Straight-alpha RGBA, rows top to bottom without padding.
struct IconPixels {
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
};

enum class Change : std::uint8_t { Text, Enabled, Checked, Accelerator, Icon, Items };

class Node;

// Told of every change of every node.
class Observer {
 public:
  virtual void changed(Node& node, Change change) = 0;

 protected:
  ~Observer() = default;
};
void add_observer(Observer* observer);
void remove_observer(Observer* observer);

// Submenus nest no deeper than this, counted from a menu's own items.
inline constexpr std::size_t max_depth = 16;

class Node final : public Resource {
 public:
  // An empty id is replaced by one of the shell's ("menu-item-" + a number).
  static std::shared_ptr<Node> make(Kind kind, std::string id,
                                    Predefined predefined = Predefined::Separator);
  Node(Kind kind, std::string id, Predefined predefined);
  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Kind kind() const { return kind_; }
  const std::string& id() const { return id_; }
  Predefined predefined() const { return predefined_; }
  bool is_separator() const {
    return kind_ == Kind::Predefined && predefined_ == Predefined::Separator;
  }
  // What holds items: menus and submenus.
  bool holds_items() const { return kind_ == Kind::Menu || kind_ == Kind::Submenu; }
  // What shows a text and can be turned off: everything but menus and separators.
  bool has_text() const { return kind_ != Kind::Menu && !is_separator(); }
  bool takes_accelerator() const {
    return kind_ == Kind::Text || kind_ == Kind::Check || kind_ == Kind::Icon;
  }

  // The number the page holds it by in its webview's resource table (0 before it is added).
  ResourceTable::Id rid = 0;

  const std::string& text() const { return text_; }
  bool enabled() const { return enabled_; }
  bool checked() const { return checked_; }
  const std::optional<Accelerator>& accelerator() const { return accelerator_; }
  const std::optional<IconPixels>& icon() const { return icon_; }
  void set_text(std::string text);
  void set_enabled(bool on);
  void set_checked(bool on);
  void set_accelerator(std::optional<Accelerator> accelerator);
  void set_icon(std::optional<IconPixels> icon);

  const std::vector<std::shared_ptr<Node>>& items() const { return items_; }
  // The menu or submenu that holds this node; an item sits in one at a time.
  Node* parent() const { return parent_; }
  // Puts `item` at `position` (0 to the number of items). Fails for a node that holds no
  // items, for a menu as an item, an item held elsewhere, a submenu put into itself and nesting
  // beyond max_depth.
  std::expected<void, std::string> insert(std::size_t position, std::shared_ptr<Node> item);
  // Null for a position past the end.
  std::shared_ptr<Node> remove_at(std::size_t position);
  // False when the item is not one of this node's own.
  bool remove(const Node& item);
  // Whether `other` is this node or lies anywhere below it.
  bool contains(const Node& other) const;

 private:
  void notify(Change change);

  Kind kind_;
  std::string id_;
  Predefined predefined_;
  std::string text_;
  bool enabled_ = true;
  bool checked_ = false;
  std::optional<Accelerator> accelerator_;
  std::optional<IconPixels> icon_;
  std::vector<std::shared_ptr<Node>> items_;
  Node* parent_ = nullptr;
};

}  // namespace vumak::shell::stock::menu
