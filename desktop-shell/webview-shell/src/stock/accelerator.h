// Accelerators as pages write them ("CmdOrCtrl+Shift+S"): modifiers and one key joined by "+",
// read into the key value and modifier mask that GTK binds. No display is needed.
#pragma once

#include <gdk/gdk.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vumak::shell::stock {

struct Accelerator {
  guint key = 0;  // a GDK key value, lower case for letters
  GdkModifierType modifiers = GdkModifierType(0);
  bool operator==(const Accelerator&) const = default;
};

// Fails with "invalid accelerator \"<text>\": " + what is wrong with it.
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

// The accelerator as a menu exported on D-Bus names it: the modifiers ("Control", "Alt",
// "Shift", "Super") and then the key's name.
std::vector<std::string> accelerator_parts(const Accelerator& accelerator);

}  // namespace vumak::shell::stock
