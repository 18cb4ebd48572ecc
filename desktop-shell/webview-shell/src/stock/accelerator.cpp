#include "accelerator.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace vumak::shell::stock {
namespace {

bool same_text(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

struct Named {
  std::string_view name;
  guint key;
};

// Modifier names: "Cmd" and "Command" stand for the key that carries the logo here, and
// "CmdOrCtrl" for Control.
constexpr std::array<std::pair<std::string_view, GdkModifierType>, 12> modifier_names{{
    {"CmdOrCtrl", GDK_CONTROL_MASK},
    {"CommandOrControl", GDK_CONTROL_MASK},
    {"CmdOrControl", GDK_CONTROL_MASK},
    {"CommandOrCtrl", GDK_CONTROL_MASK},
    {"Ctrl", GDK_CONTROL_MASK},
    {"Control", GDK_CONTROL_MASK},
    {"Shift", GDK_SHIFT_MASK},
    {"Alt", GDK_MOD1_MASK},
    {"Option", GDK_MOD1_MASK},
    {"Super", GDK_SUPER_MASK},
    {"Cmd", GDK_SUPER_MASK},
    {"Command", GDK_SUPER_MASK},
}};

constexpr Named key_names[] = {
    {"Space", GDK_KEY_space},
    {"Tab", GDK_KEY_Tab},
    {"Backspace", GDK_KEY_BackSpace},
    {"Delete", GDK_KEY_Delete},
    {"Insert", GDK_KEY_Insert},
    {"Enter", GDK_KEY_Return},
    {"Return", GDK_KEY_Return},
    {"Escape", GDK_KEY_Escape},
    {"Esc", GDK_KEY_Escape},
    {"Up", GDK_KEY_Up},
    {"Down", GDK_KEY_Down},
    {"Left", GDK_KEY_Left},
    {"Right", GDK_KEY_Right},
    {"ArrowUp", GDK_KEY_Up},
    {"ArrowDown", GDK_KEY_Down},
    {"ArrowLeft", GDK_KEY_Left},
    {"ArrowRight", GDK_KEY_Right},
    {"Home", GDK_KEY_Home},
    {"End", GDK_KEY_End},
    {"PageUp", GDK_KEY_Page_Up},
    {"PageDown", GDK_KEY_Page_Down},
    {"Plus", GDK_KEY_plus},
    {"PrintScreen", GDK_KEY_Print},
    {"VolumeUp", GDK_KEY_AudioRaiseVolume},
    {"VolumeDown", GDK_KEY_AudioLowerVolume},
    {"VolumeMute", GDK_KEY_AudioMute},
    {"MediaPlayPause", GDK_KEY_AudioPlay},
    {"MediaStop", GDK_KEY_AudioStop},
    {"MediaNextTrack", GDK_KEY_AudioNext},
    {"MediaPreviousTrack", GDK_KEY_AudioPrev},
};

constexpr Named punctuation[] = {
    {"-", GDK_KEY_minus},        {"=", GDK_KEY_equal},      {"[", GDK_KEY_bracketleft},
    {"]", GDK_KEY_bracketright}, {"\\", GDK_KEY_backslash}, {";", GDK_KEY_semicolon},
    {"'", GDK_KEY_apostrophe},   {",", GDK_KEY_comma},      {".", GDK_KEY_period},
    {"/", GDK_KEY_slash},        {"`", GDK_KEY_grave},      {"+", GDK_KEY_plus},
};

std::optional<guint> letter_or_digit(char c) {
  if (c >= 'a' && c <= 'z') return GDK_KEY_a + static_cast<guint>(c - 'a');
  if (c >= 'A' && c <= 'Z') return GDK_KEY_a + static_cast<guint>(c - 'A');
  if (c >= '0' && c <= '9') return GDK_KEY_0 + static_cast<guint>(c - '0');
  return std::nullopt;
}

std::optional<guint> key_of(std::string_view name) {
  if (name.size() == 1) {
    if (auto key = letter_or_digit(name[0])) return key;
    for (const Named& p : punctuation)
      if (p.name == name) return p.key;
    return std::nullopt;
  }
  // The key codes that page scripts read from keyboard events: "KeyS", "Digit1".
  if (name.size() == 4 && same_text(name.substr(0, 3), "Key") && std::isalpha(name[3]))
    return letter_or_digit(name[3]);
  if (name.size() == 6 && same_text(name.substr(0, 5), "Digit") && std::isdigit(name[5]))
    return letter_or_digit(name[5]);
  if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3 &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(c); })) {
    const int n = std::stoi(std::string(name.substr(1)));
    if (n >= 1 && n <= 24) return GDK_KEY_F1 + static_cast<guint>(n - 1);
    return std::nullopt;
  }
  for (const Named& k : key_names)
    if (same_text(k.name, name)) return k.key;
  return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  const auto fail = [&](std::string_view cause) {
    std::string message = "invalid accelerator \"";
    message.append(text).append("\": ").append(cause);
    return std::unexpected(std::move(message));
  };
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t plus = text.find('+', start);
    parts.push_back(trimmed(text.substr(start, plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // "Ctrl++": the key is the plus sign itself.
  if (parts.size() >= 3 && parts.back().empty() && parts[parts.size() - 2].empty()) {
    parts.pop_back();
    parts.back() = "+";
  }
  Accelerator accelerator;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto found = std::ranges::find_if(
        modifier_names, [&](const auto& entry) { return same_text(entry.first, parts[i]); });
    if (found == modifier_names.end()) {
      if (parts[i].empty()) return fail("an empty part");
      return fail("unknown modifier " + std::string(parts[i]));
    }
    accelerator.modifiers = GdkModifierType(accelerator.modifiers | found->second);
  }
  const std::string_view key = parts.back();
  if (key.empty()) return fail("no key");
  const auto value = key_of(key);
  if (!value) return fail("unknown key " + std::string(key));
  accelerator.key = *value;
  return accelerator;
}

std::vector<std::string> accelerator_parts(const Accelerator& accelerator) {
  std::vector<std::string> parts;
  const std::pair<GdkModifierType, const char*> names[] = {
      {GDK_CONTROL_MASK, "Control"},
      {GDK_MOD1_MASK, "Alt"},
      {GDK_SHIFT_MASK, "Shift"},
      {GDK_SUPER_MASK, "Super"},
  };
  for (const auto& [mask, name] : names)
    if ((accelerator.modifiers & mask) != 0) parts.emplace_back(name);
  const char* key = gdk_keyval_name(accelerator.key);
  parts.emplace_back(key != nullptr ? key : "");
  return parts;
}

}  // namespace vumak::shell::stock
