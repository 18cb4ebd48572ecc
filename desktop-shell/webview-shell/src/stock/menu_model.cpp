#include "menu_model.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vumak::shell::stock::menu {
namespace {

constexpr std::array<std::string_view, 6> kind_names = {
    "Menu", "Submenu", "MenuItem", "CheckMenuItem", "IconMenuItem", "PredefinedMenuItem",
};

constexpr std::array<PredefinedItem, 12> predefined_items{{
    {Predefined::Separator, "Separator", "", ""},
    {Predefined::Undo, "Undo", "Undo", "Ctrl+Z"},
    {Predefined::Redo, "Redo", "Redo", "Ctrl+Shift+Z"},
    {Predefined::Cut, "Cut", "Cut", "Ctrl+X"},
    {Predefined::Copy, "Copy", "Copy", "Ctrl+C"},
    {Predefined::Paste, "Paste", "Paste", "Ctrl+V"},
    {Predefined::SelectAll, "SelectAll", "Select All", "Ctrl+A"},
    {Predefined::Minimize, "Minimize", "Minimize", ""},
    {Predefined::Maximize, "Maximize", "Maximize", ""},
    {Predefined::Fullscreen, "Fullscreen", "Toggle Full Screen", "F11"},
    {Predefined::CloseWindow, "CloseWindow", "Close Window", "Ctrl+W"},
    {Predefined::Quit, "Quit", "Quit", "Ctrl+Q"},
}};

std::vector<Observer*>& observers() {
  static std::vector<Observer*> all;
  return all;
}

std::uint64_t next_generated_id = 1;

// How many levels of submenus lie below `node` (0 for an item or an empty menu). Bounded by
// max_depth, since every insertion keeps it so.
std::size_t depth_below(const Node& node) {
  std::size_t deepest = 0;
  for (const auto& item : node.items())
    if (item->holds_items()) deepest = std::max(deepest, 1 + depth_below(*item));
  return deepest;
}

// How many menus hold `node`, from its parent up.
std::size_t depth_above(const Node& node) {
  std::size_t depth = 0;
  for (const Node* up = node.parent(); up != nullptr; up = up->parent()) ++depth;
  return depth;
}

}  // namespace

std::string_view kind_name(Kind kind) { return kind_names[static_cast<std::size_t>(kind)]; }

std::optional<Kind> kind_from_name(std::string_view name) {
  const auto found = std::ranges::find(kind_names, name);
  if (found == kind_names.end()) return std::nullopt;
  return static_cast<Kind>(found - kind_names.begin());
}

const PredefinedItem& predefined_item(Predefined item) {
  return predefined_items[static_cast<std::size_t>(item)];
}

std::optional<Predefined> predefined_from_name(std::string_view name) {
  const auto found = std::ranges::find(predefined_items, name, &PredefinedItem::name);
  if (found == predefined_items.end()) return std::nullopt;
  return found->item;
}

void add_observer(Observer* observer) { observers().push_back(observer); }

void remove_observer(Observer* observer) { std::erase(observers(), observer); }

std::shared_ptr<Node> Node::make(Kind kind, std::string id, Predefined predefined) {
  if (id.empty()) id = "menu-item-" + std::to_string(next_generated_id++);
  return std::make_shared<Node>(kind, std::move(id), predefined);
}

Node::Node(Kind kind, std::string id, Predefined predefined)
    : kind_(kind), id_(std::move(id)), predefined_(predefined) {
  if (kind_ == Kind::Predefined) {
    const PredefinedItem& item = predefined_item(predefined_);
    text_ = item.text;
    if (!item.accelerator.empty()) {
      if (auto accelerator = parse_accelerator(item.accelerator)) accelerator_ = *accelerator;
    }
  }
}

Node::~Node() {
  for (const auto& item : items_) item->parent_ = nullptr;
}

void Node::notify(Change change) {
  // An observer may add or remove observers while it is told.
  const auto told = observers();
  for (Observer* observer : told) observer->changed(*this, change);
}

void Node::set_text(std::string text) {
  text_ = std::move(text);
  notify(Change::Text);
}

void Node::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  notify(Change::Enabled);
}

void Node::set_checked(bool on) {
  if (checked_ == on) return;
  checked_ = on;
  notify(Change::Checked);
}

void Node::set_accelerator(std::optional<Accelerator> accelerator) {
  accelerator_ = accelerator;
  notify(Change::Accelerator);
}

void Node::set_icon(std::optional<IconPixels> icon) {
  icon_ = std::move(icon);
  notify(Change::Icon);
}

std::expected<void, std::string> Node::insert(std::size_t position, std::shared_ptr<Node> item) {
  if (!holds_items()) return std::unexpected(std::string(kind_name(kind_)) + " holds no items");
  if (item->kind_ == Kind::Menu)
    return std::unexpected(std::string("a menu cannot be an item; use a submenu"));
  if (item->parent_ != nullptr)
    return std::unexpected("the item " + item->id_ + " is in a menu already");
  if (item->contains(*this)) return std::unexpected(std::string("a submenu cannot hold itself"));
  if (item->holds_items() && depth_above(*this) + 1 + depth_below(*item) > max_depth)
    return std::unexpected("submenus nest at most " + std::to_string(max_depth) + " deep");
  if (position > items_.size())
    return std::unexpected("position " + std::to_string(position) + " is past the end");
  item->parent_ = this;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
  notify(Change::Items);
  return {};
}

std::shared_ptr<Node> Node::remove_at(std::size_t position) {
  if (position >= items_.size()) return nullptr;
  auto item = std::move(items_[position]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
  item->parent_ = nullptr;
  notify(Change::Items);
  return item;
}

bool Node::remove(const Node& item) {
  const auto found = std::ranges::find(items_, &item, &std::shared_ptr<Node>::get);
  if (found == items_.end()) return false;
  return remove_at(static_cast<std::size_t>(found - items_.begin())) != nullptr;
}

bool Node::contains(const Node& other) const {
  for (const Node* up = &other; up != nullptr; up = up->parent())
    if (up == this) return true;
  return false;
}

}  // namespace vumak::shell::stock::menu
