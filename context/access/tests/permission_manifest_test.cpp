/*
 * Checks the manifest table against the stock and own command tables and against fixed names and
 * counts. The tests go from the outside in: keys and sizes first, then the records and their
 * names, then the default sets and what they lead to. All of them read one shared table through
 * table() or manifest(). Expected names are partly spelled out and partly derived with dashed(),
 * which repeats the underscore rule apart from permission_identifier, so a change to that rule
 * shows up here.
 */
#include "vumak/context/permission_manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vumak/context/stock_commands.h"

namespace vumak::context {
namespace {

// Built on first use and kept until the program ends, so references into it stay valid across
// tests.
const ManifestTable& table() {
  static const ManifestTable t = build_manifest_table();
  return t;
}

const PermissionManifest& manifest(std::string_view key) {
  auto it = table().find(key);
  if (it == table().end()) {
    // Marks the test as failed but lets it run on. The static empty manifest gives the returned
    // reference something that outlives the call.
    ADD_FAILURE() << "no manifest " << key;
    static const PermissionManifest none;
    return none;
  }
  return it->second;
}

// Keeps the map's own iteration order, so comparing the result with a vector checks order as well
// as content.
std::vector<std::string> keys_of(const auto& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

// The command a record's identifier names, with its dashes; "" when the prefix is wrong.
std::string_view suffix_after(std::string_view id, std::string_view prefix) {
  // An identifier that is only the prefix also gives "", so callers can treat an empty result as a
  // bad name.
  return id.starts_with(prefix) ? id.substr(prefix.size()) : std::string_view();
}

std::string dashed(std::string_view command) {
  std::string s(command);
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}

TEST(ManifestTable, IteratesInKeyByteOrder) {
  // Underscore (0x5F) sorts before "c" (0x63), so the own manifest leads, and "core" comes before
  // the longer keys that begin with it.
  const std::vector<std::string> want = {
      "__app-acl__", "core",           "core:app",  "core:event",   "core:image",  "core:menu",
      "core:path",   "core:resources", "core:tray", "core:webview", "core:window",
  };
  EXPECT_EQ(keys_of(table()), want);
}

TEST(ManifestTable, RecordAndDefaultSetSizes) {
  struct Case {
    std::string_view key;
    std::size_t records;
    std::optional<std::size_t> default_names;
  };
  // Records are twice the command count, one allow and one deny each: 15 app commands give 30. The
  // own manifest has no default set at all, which differs from an empty one, and core has a set
  // but no records.
  const Case cases[] = {
      {"__app-acl__", 40, std::nullopt},
      {"core", 0, 9},
      {"core:app", 30, 8},
      {"core:event", 8, 4},
      {"core:image", 10, 5},
      {"core:menu", 44, 22},
      {"core:path", 16, 8},
      {"core:resources", 2, 1},
      {"core:tray", 24, 12},
      {"core:webview", 36, 4},
      {"core:window", 156, 28},
  };
  std::size_t records = 0;
  std::size_t default_names = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto it = table().find(c.key);
    ASSERT_NE(it, table().end());
    const PermissionManifest& m = it->second;
    EXPECT_EQ(m.permissions.size(), c.records);
    // Must be fatal: it guarantees that c.default_names holds a value wherever m.default_set does,
    // as the dereference below needs.
    ASSERT_EQ(m.default_set.has_value(), c.default_names.has_value());
    records += m.permissions.size();
    if (m.default_set) {
      EXPECT_EQ(m.default_set->permissions.size(), *c.default_names);
      default_names += m.default_set->permissions.size();
    }
  }
  // 366 is twice the 20 own and 163 stock commands.
  EXPECT_EQ(records, 366u);
  // 101 is the 9 set names in core plus the 92 allow names in the area sets.
  EXPECT_EQ(default_names, 101u);
}

TEST(AppAclManifest, AllowRecordsInTableOrderThenDenyRecords) {
  const PermissionManifest& m = manifest(app_acl_key);
  std::vector<std::string> want;
  for (std::string_view c : app_acl_commands) want.push_back("allow-" + dashed(c));
  for (std::string_view c : app_acl_commands) want.push_back("deny-" + dashed(c));
  // Compared as a sequence, so the order in which app_acl_manifest inserts its records is part of
  // what is checked.
  EXPECT_EQ(keys_of(m.permissions), want);
  EXPECT_FALSE(m.default_set.has_value());
  EXPECT_TRUE(m.permission_sets.empty());
}

TEST(AppAclManifest, ForgetHereRecordsAllowAndDenyExactlyTheirCommand) {
  const PermissionManifest& m = manifest(app_acl_key);
  const PermissionRecord& allow = m.permissions.at("allow-vumak-signin-forget-here");
  EXPECT_EQ(allow.identifier, "allow-vumak-signin-forget-here");
  // The record keeps the command with its underscores, since that is the name a call uses; only
  // the identifier has dashes.
  EXPECT_EQ(allow.allowed_commands, std::vector<std::string>{"vumak_signin_forget_here"});
  EXPECT_TRUE(allow.denied_commands.empty());
  const PermissionRecord& deny = m.permissions.at("deny-vumak-signin-forget-here");
  EXPECT_TRUE(deny.allowed_commands.empty());
  EXPECT_EQ(deny.denied_commands, std::vector<std::string>{"vumak_signin_forget_here"});
}

TEST(PermissionNames, EveryUnderscoreBecomesADashAndNothingElseChanges) {
  struct Case {
    PermissionKind kind;
    std::string_view command;
    std::string_view want;
  };
  // The last case shows that each underscore is replaced singly, including doubled and trailing
  // ones, and that capitals stay as they are.
  const Case cases[] = {
      {PermissionKind::Allow, "vumak_open_app_window", "allow-vumak-open-app-window"},
      {PermissionKind::Deny, "vumak_signin_forget_here", "deny-vumak-signin-forget-here"},
      {PermissionKind::Deny, "tts_available", "deny-tts-available"},
      {PermissionKind::Allow, "set_visible_on_all_workspaces",
       "allow-set-visible-on-all-workspaces"},
      {PermissionKind::Allow, "emit_to", "allow-emit-to"},
      {PermissionKind::Allow, "listen", "allow-listen"},
      {PermissionKind::Deny, "Mixed__Case_", "deny-Mixed--Case-"},
  };
  for (const Case& c : cases) EXPECT_EQ(permission_identifier(c.kind, c.command), c.want);
}

TEST(PermissionNames, EachCommandHasExactlyItsAllowAndDenyPair) {
  for (const auto& [key, m] : table()) {
    SCOPED_TRACE(key);
    std::set<std::string> allowed;
    std::set<std::string> denied;
    for (const auto& [id, r] : m.permissions) {
      SCOPED_TRACE(id);
      EXPECT_EQ(id, r.identifier);
      // For "allow-emit-to", n is "emit-to", which must equal the dashed form of the stored
      // "emit_to". Any other identifier has to carry the "deny-" prefix or the test stops.
      if (std::string_view n = suffix_after(id, "allow-"); !n.empty()) {
        ASSERT_EQ(r.allowed_commands.size(), 1u);
        EXPECT_TRUE(r.denied_commands.empty());
        EXPECT_EQ(dashed(r.allowed_commands[0]), n);
        allowed.insert(r.allowed_commands[0]);
      } else {
        ASSERT_FALSE(suffix_after(id, "deny-").empty());
        ASSERT_EQ(r.denied_commands.size(), 1u);
        EXPECT_TRUE(r.allowed_commands.empty());
        EXPECT_EQ(dashed(r.denied_commands[0]), suffix_after(id, "deny-"));
        denied.insert(r.denied_commands[0]);
      }
    }
    EXPECT_EQ(allowed, denied);
    // The sets hold distinct commands, so this also rules out two records for one command. For
    // core both sides are zero.
    EXPECT_EQ(allowed.size() * 2, m.permissions.size());
  }
}

TEST(PermissionNames, AreaManifestsHoldTheStockTableCommands) {
  for (std::string_view area : stock_areas) {
    SCOPED_TRACE(area);
    const PermissionManifest& m = manifest("core:" + std::string(area));
    std::vector<std::string> want_defaults;
    std::size_t commands = 0;
    for (const StockCommand& c : stock_commands) {
      if (c.area != area) continue;
      ++commands;
      // Fatal inside the loop, so the first missing record ends the test for all later areas too.
      ASSERT_TRUE(m.permissions.contains(permission_identifier(PermissionKind::Allow, c.command)));
      ASSERT_TRUE(m.permissions.contains(permission_identifier(PermissionKind::Deny, c.command)));
      if (c.in_default_set)
        want_defaults.push_back(permission_identifier(PermissionKind::Allow, c.command));
    }
    EXPECT_EQ(m.permissions.size(), commands * 2);
    // want_defaults follows the stock table, so the default set must list its names in table
    // order.
    EXPECT_EQ(m.default_set->permissions, want_defaults);
  }
}

TEST(CoreManifest, DefaultSetJoinsTheAreaSetsInStoredOrder) {
  const PermissionManifest& core = manifest(core_key);
  EXPECT_TRUE(core.permissions.empty());
  // This order is neither the key order of the table nor alphabetical, so it must not be sorted.
  const std::vector<std::string> want = {
      "core:path:default",      "core:event:default", "core:window:default",
      "core:webview:default",   "core:app:default",   "core:image:default",
      "core:resources:default", "core:menu:default",  "core:tray:default",
  };
  ASSERT_TRUE(core.default_set.has_value());
  EXPECT_EQ(core.default_set->permissions, want);
}

TEST(DefaultSets, NamedDefaultWithEmptyDescription) {
  for (const auto& [key, m] : table()) {
    // The own manifest has no default set to look at.
    if (!m.default_set) continue;
    SCOPED_TRACE(key);
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
  }
}

TEST(DefaultSets, AreaSetsNameOnlyAllowPermissionsOfTheirOwnManifest) {
  for (const auto& [key, m] : table()) {
    // The own manifest has no default set, so the dereference below would be invalid for it, and
    // core's names point to other manifests.
    if (key == app_acl_key || key == core_key) continue;
    SCOPED_TRACE(key);
    for (const std::string& name : m.default_set->permissions) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(name.starts_with("allow-"));
      // A colon would make the name a path into another manifest, as in "core:path:default".
      EXPECT_EQ(name.find(':'), std::string::npos);
      EXPECT_TRUE(m.permissions.contains(name));
    }
  }
}

TEST(DefaultSets, NoDenyPermissionIsReachable) {
  // Following every default set down from "core" reaches records that deny nothing.
  const PermissionManifest& core = manifest(core_key);
  std::size_t reached = 0;
  for (const std::string& set_name : core.default_set->permissions) {
    SCOPED_TRACE(set_name);
    // Splits at the last colon, because manifest keys contain one themselves: "core:path:default"
    // gives key "core:path" and set "default".
    const std::size_t colon = set_name.rfind(':');
    ASSERT_NE(colon, std::string::npos);
    ASSERT_EQ(set_name.substr(colon + 1), "default");
    auto area = table().find(std::string_view(set_name).substr(0, colon));
    ASSERT_NE(area, table().end());
    for (const std::string& name : area->second.default_set->permissions) {
      // at() throws if a default set names a record that its manifest lacks, which fails the test
      // as well.
      const PermissionRecord& r = area->second.permissions.at(name);
      EXPECT_TRUE(r.denied_commands.empty()) << name;
      ++reached;
    }
  }
  // Guards against passing on an empty walk: the nine area sets together name 92 permissions.
  EXPECT_EQ(reached, 92u);
}

TEST(ManifestTable, CarriesNoDescriptionsScopesPlatformsVersionsOrNamedSets) {
  for (const auto& [key, m] : table()) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(m.scope_schema.has_value());
    EXPECT_TRUE(m.permission_sets.empty());
    for (const auto& [id, r] : m.permissions) {
      // One expectation covers five optional fields; the message names the record, not the field
      // that was set.
      EXPECT_FALSE(r.description || r.scope_allow || r.scope_deny || r.platforms || r.version)
          << id;
    }
  }
}

TEST(StockCommands, FixedNamesOfThePageApi) {
  struct Case {
    std::string_view area;
    std::string_view command;
    bool in_default_set;
  };
  const Case cases[] = {
      {"app", "name", true},      {"app", "version", true},    {"app", "identifier", true},
      {"event", "listen", true},  {"event", "unlisten", true}, {"event", "emit", true},
      {"event", "emit_to", true}, {"window", "close", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.area) + "|" + std::string(c.command));
    // Area and command must both match, so a command of the same name in another area does not
    // count.
    auto it = std::find_if(
        std::begin(stock_commands), std::end(stock_commands),
        [&](const StockCommand& s) { return s.area == c.area && s.command == c.command; });
    ASSERT_NE(it, std::end(stock_commands));
    EXPECT_EQ(it->in_default_set, c.in_default_set);
  }
  // Spells out the full form, plugin:area|command, because the grant tables use these strings as
  // keys.
  EXPECT_EQ(stock_command_name("app", "version"), "plugin:app|version");
  EXPECT_EQ(stock_command_name("window", "close"), "plugin:window|close");
}

}  // namespace
}  // namespace vumak::context
