// The menu areas' parts that need neither a display nor a bus: accelerator texts, the menu
// tree's rules, and the menu as a tray host reads it over D-Bus.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stock/accelerator.h"
#include "stock/dbus_menu.h"
#include "stock/menu_model.h"

namespace vumak::shell::stock {
namespace {

using menu::Change;
using menu::Kind;
using menu::Node;

// Names are read without regard to case, and spaces around a part are ignored. CmdOrCtrl means
// Control here, while Cmd alone means Super.
TEST(Accelerator, TextsBecomeAKeyAndModifiers) {
  constexpr auto ctrl = GDK_CONTROL_MASK;
  constexpr auto shift = GDK_SHIFT_MASK;
  struct Case {
    const char* text;
    guint key;
    int modifiers;
  };
  // A letter gives its lower-case key even beside Shift, so Shift+S is GDK_KEY_s plus the shift
  // mask. In "Ctrl++" the first plus separates and the second is the key itself.
  for (const Case& c : {
           Case{"CmdOrCtrl+Shift+S", GDK_KEY_s, ctrl | shift},
           Case{"commandorcontrol+shift+s", GDK_KEY_s, ctrl | shift},
           Case{"Shift + Ctrl + s", GDK_KEY_s, ctrl | shift},
           Case{"Alt+F4", GDK_KEY_F4, GDK_MOD1_MASK},
           Case{"Option+F24", GDK_KEY_F24, GDK_MOD1_MASK},
           Case{"Super+KeyA", GDK_KEY_a, GDK_SUPER_MASK},
           Case{"Cmd+Digit7", GDK_KEY_7, GDK_SUPER_MASK},
           Case{"Ctrl++", GDK_KEY_plus, ctrl},
           Case{"Ctrl+Plus", GDK_KEY_plus, ctrl},
           Case{"Ctrl+-", GDK_KEY_minus, ctrl},
           Case{"Ctrl+/", GDK_KEY_slash, ctrl},
           Case{"F11", GDK_KEY_F11, 0},
           Case{"Shift+Space", GDK_KEY_space, shift},
           Case{"Ctrl+PageDown", GDK_KEY_Page_Down, ctrl},
           Case{"Ctrl+ArrowUp", GDK_KEY_Up, ctrl},
           Case{"Esc", GDK_KEY_Escape, 0},
           Case{"Ctrl+0", GDK_KEY_0, ctrl},
       }) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->key, c.key) << c.text;
    EXPECT_EQ(parsed->modifiers, GdkModifierType(c.modifiers)) << c.text;
  }
}

// The error quotes the whole text as it was given and then names the one part that failed.
TEST(Accelerator, TextsItCannotReadAreNamedInTheError) {
  struct Case {
    const char* text;
    const char* cause;
  };
  // The last part is taken as the key and those before it as modifiers. So "S+Ctrl" fails on S as
  // a modifier and "Ctrl+Shift" on Shift as a key. "Ctrl++S" has nothing between its two
  // separators, unlike "Ctrl++", which ends in the plus key. F0 and F25 lie just outside the
  // function keys F1 to F24.
  for (const Case& c : {
           Case{"", "no key"},
           Case{"Ctrl+", "no key"},
           Case{"Ctrl+Banana", "unknown key Banana"},
           Case{"Hyper+S", "unknown modifier Hyper"},
           Case{"S+Ctrl", "unknown modifier S"},
           Case{"Ctrl++S", "an empty part"},
           Case{"F25", "unknown key F25"},
           Case{"F0", "unknown key F0"},
           Case{"Ctrl+Shift", "unknown key Shift"},
           Case{"Ctrl+é", "unknown key é"},
       }) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error(), "invalid accelerator \"" + std::string(c.text) + "\": " + c.cause);
  }
}

// The modifiers come out in a fixed order, whatever order the text had, with the key last.
TEST(Accelerator, PartsNameModifiersThenTheKey) {
  EXPECT_EQ(accelerator_parts(*parse_accelerator("Shift+Alt+Ctrl+Super+S")),
            (std::vector<std::string>{"Control", "Alt", "Shift", "Super", "s"}));
  EXPECT_EQ(accelerator_parts(*parse_accelerator("F5")), (std::vector<std::string>{"F5"}));
}

// Records what the tree tells its observers.
struct Recorder final : menu::Observer {
  // Registration names no node, so one recorder hears every node a test makes. The destructor has
  // to take it back, or the list would keep a pointer to a dead object.
  Recorder() { menu::add_observer(this); }
  ~Recorder() { menu::remove_observer(this); }
  // The id is copied, so the record stays readable after the node is gone.
  void changed(Node& node, Change change) override { seen.emplace_back(node.id(), change); }
  std::vector<std::pair<std::string, Change>> seen;
};

std::shared_ptr<Node> submenu(std::string id) { return Node::make(Kind::Submenu, std::move(id)); }
std::shared_ptr<Node> item(std::string id) { return Node::make(Kind::Text, std::move(id)); }

// Insertion must leave each node with at most one parent and no node below itself; a refused
// insertion gives an error text.
TEST(MenuTree, InsertionKeepsTheTreeSound) {
  auto menu = Node::make(Kind::Menu, "bar");
  auto file = submenu("file");
  auto open = item("open");
  ASSERT_TRUE(menu->insert(0, file).has_value());
  ASSERT_TRUE(file->insert(0, open).has_value());
  EXPECT_EQ(open->parent(), file.get());
  EXPECT_TRUE(menu->contains(*open));
  EXPECT_FALSE(file->contains(*menu));

  struct Case {
    std::shared_ptr<Node> into;
    std::shared_ptr<Node> put;
    std::size_t position;
    std::string error;
  };
  // menu->items()[0] is `file`, so that case puts a submenu into itself, yet the error is that it
  // is in a menu already: the parent check comes before the check for loops. `file` holds one
  // item, so positions 0 and 1 are allowed and 2 is past the end.
  for (const Case& c : {
           Case{open, item("x"), 0, "MenuItem holds no items"},
           Case{file, Node::make(Kind::Menu, "m"), 0, "a menu cannot be an item; use a submenu"},
           Case{menu, open, 0, "the item open is in a menu already"},
           Case{file, menu->items()[0], 0, "the item file is in a menu already"},
           Case{file, item("late"), 2, "position 2 is past the end"},
       }) {
    auto done = c.into->insert(c.position, c.put);
    ASSERT_FALSE(done.has_value()) << c.error;
    EXPECT_EQ(done.error(), c.error);
  }
  // A submenu put below itself.
  auto inner = submenu("inner");
  auto outer = submenu("outer");
  // `outer` has no parent, so the two attempts below get past the parent check and reach the one
  // for loops.
  ASSERT_TRUE(outer->insert(0, inner).has_value());
  EXPECT_EQ(inner->insert(0, outer).error(), "a submenu cannot hold itself");
  EXPECT_EQ(outer->insert(0, outer).error(), "a submenu cannot hold itself");
}

TEST(MenuTree, SubmenusNestSixteenDeepAndNoDeeper) {
  auto menu = Node::make(Kind::Menu, "bar");
  std::shared_ptr<Node> deepest = menu;
  // Each round hangs one submenu below the last, so `deepest` ends at level 16, the limit; the
  // menu at the root counts as level 0.
  for (std::size_t level = 1; level <= menu::max_depth; ++level) {
    auto next = submenu("level-" + std::to_string(level));
    ASSERT_TRUE(deepest->insert(0, next).has_value()) << level;
    deepest = next;
  }
  EXPECT_EQ(deepest->insert(0, submenu("too-deep")).error(), "submenus nest at most 16 deep");
  EXPECT_TRUE(deepest->insert(0, item("leaf")).has_value());  // an item adds no level
  // A chain made apart counts as well when it is put in.
  auto top = submenu("top");
  top->insert(0, submenu("below")).value();
  // Read before the removal, which clears the parent. The pointer stays good because `menu` still
  // owns the chain down to level 15.
  auto level15 = deepest->parent();
  ASSERT_TRUE(level15->remove(*deepest));
  // `top` alone would fit at level 16, but its child would land on 17, so the depth of the whole
  // inserted branch has to be counted.
  EXPECT_EQ(level15->insert(0, top).error(), "submenus nest at most 16 deep");
}

TEST(MenuTree, RemovalFreesTheItem) {
  auto menu = Node::make(Kind::Menu, "bar");
  auto a = item("a");
  auto b = item("b");
  menu->insert(0, a).value();
  menu->insert(1, b).value();
  // A position past the end gives null and removes nothing.
  EXPECT_EQ(menu->remove_at(5), nullptr);
  EXPECT_EQ(menu->remove_at(0), a);
  EXPECT_EQ(a->parent(), nullptr);
  // `a` has already left the menu, so removing it again reports false.
  EXPECT_FALSE(menu->remove(*a));
  EXPECT_TRUE(menu->remove(*b));
  EXPECT_TRUE(menu->items().empty());
  // An item outlives the menu that held it, and is free afterwards.
  auto c = item("c");
  menu->insert(0, c).value();
  // This drops the last owner of the menu. The parent is a plain pointer, so the dying menu has to
  // clear it in the items that others still hold.
  menu.reset();
  EXPECT_EQ(c->parent(), nullptr);
}

TEST(MenuTree, ObserversHearEachChangeOnce) {
  Recorder recorder;
  auto check = Node::make(Kind::Check, "wrap");
  auto sub = submenu("sub");
  check->set_checked(true);
  check->set_checked(true);  // no change
  check->set_enabled(false);
  check->set_text("Wrap");
  check->set_accelerator(*parse_accelerator("Ctrl+W"));
  sub->insert(0, check).value();
  sub->remove_at(0);
  // Seven calls leave six entries, as setting a check mark to the value it has is no change.
  // Insertion and removal are reported for the node that holds the items, `sub`, and not for the
  // item moved.
  EXPECT_EQ(recorder.seen, (std::vector<std::pair<std::string, Change>>{
                               {"wrap", Change::Checked},
                               {"wrap", Change::Enabled},
                               {"wrap", Change::Text},
                               {"wrap", Change::Accelerator},
                               {"sub", Change::Items},
                               {"sub", Change::Items},
                           }));
}

TEST(MenuTree, PredefinedItemsCarryTheirTextAndAccelerator) {
  auto copy = Node::make(Kind::Predefined, "", menu::Predefined::Copy);
  EXPECT_EQ(copy->text(), "Copy");
  ASSERT_TRUE(copy->accelerator().has_value());
  EXPECT_EQ(*copy->accelerator(), *parse_accelerator("Ctrl+C"));
  // An empty id is replaced by a generated one with this prefix, and each node gets its own.
  EXPECT_TRUE(copy->id().starts_with("menu-item-"));
  EXPECT_NE(copy->id(), Node::make(Kind::Text, "")->id());
  auto separator = Node::make(Kind::Predefined, "s", menu::Predefined::Separator);
  EXPECT_TRUE(separator->is_separator());
  EXPECT_FALSE(separator->has_text());
  // A predefined item shows an accelerator but does not let one be set.
  EXPECT_FALSE(copy->takes_accelerator());
  // Names are looked up in both directions; a name that is not in the table gives no value instead
  // of an error.
  EXPECT_EQ(menu::predefined_from_name("SelectAll"), menu::Predefined::SelectAll);
  EXPECT_EQ(menu::predefined_from_name("About"), std::nullopt);
  EXPECT_EQ(menu::kind_from_name("IconMenuItem"), Kind::Icon);
  EXPECT_EQ(menu::kind_name(Kind::Check), "CheckMenuItem");
}

// The layout a host reads, as nested (id, label or type, children) text.
std::string shape(GVariant* item) {
  gint32 id = 0;
  GVariant* props = nullptr;
  GVariant* children = nullptr;
  // An item is its number, its properties and its children, each child boxed in a variant. The @
  // formats give new references, released at the end.
  g_variant_get(item, "(i@a{sv}@av)", &id, &props, &children);
  std::string text = std::to_string(id);
  const char* label = nullptr;
  // "&s" borrows the string from `props`, so it is copied into the text before `props` is
  // released.
  if (g_variant_lookup(props, "label", "&s", &label)) text += ":" + std::string(label);
  if (g_variant_lookup(props, "type", "&s", &label)) text += ":" + std::string(label);
  gint32 state = 0;
  if (g_variant_lookup(props, "toggle-state", "i", &state)) text += state ? "[x]" : "[ ]";
  // A missing property means enabled, so only an explicit false adds the mark.
  gboolean enabled = TRUE;
  if (g_variant_lookup(props, "enabled", "b", &enabled) && !enabled) text += "(off)";
  if (g_variant_n_children(children) > 0) {
    text += "(";
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* child = g_variant_get_child_value(children, i);
      // Both the box and the item inside it come back as new references, and each needs its own
      // unref.
      GVariant* inner = g_variant_get_variant(child);
      text += (i ? " " : "") + shape(inner);
      g_variant_unref(inner);
      g_variant_unref(child);
    }
    text += ")";
  }
  g_variant_unref(props);
  g_variant_unref(children);
  return text;
}

std::string layout_shape(tray::DbusMenu& exported, std::int32_t parent, std::int32_t depth) {
  // ref_sink takes over the reply, floating or not. The parent has to be a number the menu knows:
  // layout gives null for others, which must not reach this call.
  GVariant* reply = g_variant_ref_sink(exported.layout(parent, depth, {}));
  // The item is the second member of the reply tuple.
  GVariant* item = g_variant_get_child_value(reply, 1);
  std::string text = shape(item);
  g_variant_unref(item);
  g_variant_unref(reply);
  return text;
}

// A tray menu with one item of each behaviour the export has to tell apart: plain, checkable,
// separator, submenu and disabled. Numbers are given depth first with the menu itself as 0, so
// they run show 1, mute 2, sep 3, more 4, deep 5, off 6.
class ExportedMenu : public testing::Test {
 protected:
  void SetUp() override {
    menu_ = Node::make(Kind::Menu, "tray");
    auto show = item("show");
    // The underscore is there on purpose: the D-Bus menu protocol reads a single one as a mnemonic
    // mark, so the exported label must double it to Show__me.
    show->set_text("Show_me");
    auto mute = Node::make(Kind::Check, "mute");
    mute->set_text("Mute");
    more_ = submenu("more");
    more_->set_text("More");
    auto deep = item("deep");
    deep->set_text("Deep");
    auto off = item("off");
    off->set_text("Off");
    off->set_enabled(false);
    menu_->insert(0, show).value();
    menu_->insert(1, mute).value();
    // Without a third argument the predefined item is a separator.
    menu_->insert(2, Node::make(Kind::Predefined, "sep")).value();
    menu_->insert(3, more_).value();
    more_->insert(0, deep).value();
    menu_->insert(4, off).value();
    exported_.set_menu(menu_);
  }

  std::vector<std::string> activated_;
  // The callback writes to activated_, which is declared first and so is built before exported_
  // and destroyed after it.
  tray::DbusMenu exported_{[this](const Node& node) { activated_.push_back(node.id()); }};
  std::shared_ptr<Node> menu_;
  std::shared_ptr<Node> more_;
};

// Depth -1 means the whole tree and 1 the direct children only, so More then appears without Deep,
// while Off is still 6.
TEST_F(ExportedMenu, TheLayoutNumbersItemsAndKeepsTheirNumbers) {
  const std::string whole = "0(1:Show__me 2:Mute[ ] 3:separator 4:More(5:Deep) 6:Off(off))";
  EXPECT_EQ(layout_shape(exported_, 0, -1), whole);
  EXPECT_EQ(layout_shape(exported_, 0, -1), whole);  // the same numbers when asked again
  EXPECT_EQ(layout_shape(exported_, 0, 1), "0(1:Show__me 2:Mute[ ] 3:separator 4:More 6:Off(off))");
  EXPECT_EQ(layout_shape(exported_, 4, -1), "4:More(5:Deep)");
  EXPECT_EQ(exported_.layout(99, -1, {}), nullptr);
}

TEST_F(ExportedMenu, ChangesMakeANewRevision) {
  // Reading the layout gives the numbers used below; without it 5 would not name `deep`.
  layout_shape(exported_, 0, -1);
  const auto first = exported_.revision();
  menu_->items()[0]->set_text("Shown");
  EXPECT_GT(exported_.revision(), first);
  const auto second = exported_.revision();
  // This node reports its change too, but the export must ignore nodes outside its own menu.
  item("elsewhere")->set_text("not in this menu");
  EXPECT_EQ(exported_.revision(), second);
  // A removed item's number names nothing any more.
  more_->remove_at(0);
  EXPECT_GT(exported_.revision(), second);
  EXPECT_FALSE(exported_.event(5, "clicked"));
  // Off stays 6 although 5 is gone: the numbers left are not closed up, so a host holding an older
  // layout still hits the right item.
  EXPECT_EQ(layout_shape(exported_, 0, -1), "0(1:Shown 2:Mute[ ] 3:separator 4:More 6:Off(off))");
}

TEST_F(ExportedMenu, ClicksActivateItemsAndTurnCheckMarks) {
  layout_shape(exported_, 0, -1);  // the host numbers the items by reading the layout
  // event answers whether the number is known, not whether anything happened. So the disabled
  // item, the separator and the submenu give true, and only 42 gives false.
  EXPECT_TRUE(exported_.event(2, "clicked"));
  EXPECT_TRUE(menu_->items()[1]->checked());
  EXPECT_TRUE(exported_.event(1, "hovered"));  // other events change nothing
  EXPECT_TRUE(exported_.event(6, "clicked"));  // a disabled item does nothing
  EXPECT_TRUE(exported_.event(3, "clicked"));  // nor does a separator
  EXPECT_TRUE(exported_.event(4, "clicked"));  // nor a submenu
  EXPECT_TRUE(exported_.event(1, "clicked"));
  EXPECT_FALSE(exported_.event(42, "clicked"));
  // Only the two effective clicks reach the callback, in the order they came.
  EXPECT_EQ(activated_, (std::vector<std::string>{"mute", "show"}));
  // Depth 0 gives the item alone, here with its check mark turned on by the click.
  EXPECT_EQ(layout_shape(exported_, 2, 0), "2:Mute[x]");
}

TEST_F(ExportedMenu, PropertiesAreThoseAskedFor) {
  layout_shape(exported_, 0, -1);
  // 77 names no item and is left out of the reply instead of failing it. Mute has a check state as
  // well, but only the label was asked for.
  GVariant* reply = g_variant_ref_sink(exported_.group_properties({2, 77, 5}, {"label"}));
  gchar* text = g_variant_print(reply, FALSE);
  EXPECT_STREQ(text, "([(2, {'label': <'Mute'>}), (5, {'label': <'Deep'>})],)");
  g_free(text);
  g_variant_unref(reply);
}

TEST(ExportedMenuIcons, IconItemsCarryTheirPictureAsPng) {
  // Nothing is clicked here, so no callback is needed.
  tray::DbusMenu exported{nullptr};
  auto menu = Node::make(Kind::Menu, "tray");
  auto icon = Node::make(Kind::Icon, "icon");
  // 2 wide and 3 high at 4 bytes a pixel; the unequal sides would show up a swap of width and
  // height in the PNG header.
  icon->set_icon(menu::IconPixels{std::vector<std::uint8_t>(2 * 3 * 4, 0x80), 2, 3});
  menu->insert(0, icon).value();
  menu->insert(1, Node::make(Kind::Icon, "bare")).value();
  exported.set_menu(menu);
  // Reading the layout numbers the items 1 and 2, which the request below relies on.
  layout_shape(exported, 0, -1);
  GVariant* reply = g_variant_ref_sink(exported.group_properties({1, 2}, {"icon-data"}));
  GVariant* items = g_variant_get_child_value(reply, 0);
  ASSERT_EQ(g_variant_n_children(items), 2u);
  std::vector<std::size_t> sizes;
  for (gsize i = 0; i < 2; ++i) {
    GVariant* item = g_variant_get_child_value(items, i);
    GVariant* props = g_variant_get_child_value(item, 1);
    // Null when the property is missing, which leaves the size at 0 for the bare item.
    GVariant* data = g_variant_lookup_value(props, "icon-data", G_VARIANT_TYPE_BYTESTRING);
    gsize size = 0;
    const auto* bytes =
        data != nullptr
            ? static_cast<const std::uint8_t*>(g_variant_get_fixed_array(data, &size, 1))
            : nullptr;
    sizes.push_back(size);
    if (bytes != nullptr) {
      // An 8-byte signature, 4 bytes of length and 4 of type come before the width at 16 to 19 and
      // the height at 20 to 23, so 24 bytes are the least that can be checked.
      ASSERT_GE(size, 24u);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 1, 3), "PNG");
      // The header's width and height, big-endian.
      EXPECT_EQ(bytes[19], 2);
      EXPECT_EQ(bytes[23], 3);
      // `bytes` points into `data`, so the reference is dropped only after the last check.
      g_variant_unref(data);
    }
    g_variant_unref(props);
    g_variant_unref(item);
  }
  EXPECT_GT(sizes[0], 0u);
  EXPECT_EQ(sizes[1], 0u);  // an icon item without a picture has none
  g_variant_unref(items);
  g_variant_unref(reply);
}

}  // namespace
}  // namespace vumak::shell::stock
