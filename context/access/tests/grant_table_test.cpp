/*
 * Checks the grant tables and the decisions that resolve_grant makes from them. The first tests
 * look at the built tables: their keys, the four entries per key and the shared URL patterns. The
 * matrix then crosses origins, labels and commands against the program's own tables and compares
 * which entries matched. The last tests build tables from small capabilities to reach denied
 * commands, webview patterns and the error paths. Tests of the program's own capability share one
 * table through tables(), which matters because matches are pointers into it.
 */
#include "vumak/context/grant_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vumak/context/stock_commands.h"
#include "vumak/settings.h"
#include "vumak/url/url.h"

namespace vumak::context {
namespace {

// Built once, on first use, and then shared. The pointers in a GrantMatch can be compared with
// tables().grants because both come from this one object.
const AccessTables& tables() {
  static const AccessTables t = build_access_tables();
  return t;
}

url::Url parsed(std::string_view text) {
  auto u = url::parse(text);
  // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void. A text
  // that does not parse fails the test, and the caller goes on with an empty Url.
  EXPECT_TRUE(u.has_value()) << text;
  return u.value_or(url::Url{});
}

std::vector<std::string> window_sources(const GrantEntry& e) {
  std::vector<std::string> out;
  for (const url::LabelGlob& g : e.window_patterns) out.push_back(g.source());
  return out;
}

TEST(GrantTable, KeysAreTheOwnCommandsAndTheStockDefaultSets) {
  std::set<std::string> want;
  for (std::string_view c : app_acl_commands) want.emplace(c);
  for (const StockCommand& c : stock_commands)
    if (c.in_default_set) want.insert(stock_command_name(c));
  // 20 own commands plus the 92 stock commands that are in a default set. Since want is a set, a
  // name found in both groups would lower the count and stop the test here.
  ASSERT_EQ(want.size(), 112u);

  std::set<std::string> got;
  for (const auto& [key, entries] : tables().grants) got.insert(key);
  EXPECT_EQ(got, want);

  for (std::string_view fixed :
       {"plugin:app|version", "plugin:app|name", "plugin:app|identifier", "plugin:event|listen",
        "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to", "xelo_devtools"})
    EXPECT_TRUE(tables().grants.contains(fixed)) << fixed;
  // window|close is in the stock table but outside its default set, so it must have no key.
  EXPECT_FALSE(tables().grants.contains("plugin:window|close"));
}

TEST(GrantTable, EveryKeyHoldsTheFourEntriesInOrder) {
  const std::vector<std::string> windows = {"main", "vumak-battle-*", "private-*"};
  const std::string remotes[] = {
      std::string(settings::platform_origin),
      std::string(settings::second_site_origin),
      "https://*." + std::string(settings::platform_domain),
  };
  for (const auto& [key, entries] : tables().grants) {
    SCOPED_TRACE(key);
    // Fatal on purpose: remotes[i - 1] below is in range only for i from 1 to 3. Entry 0 is the
    // local origin, and entries 1 to 3 follow the order of remotes.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].origin.is_local());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_FALSE(entries[i].scope_key.has_value());
      EXPECT_EQ(window_sources(entries[i]), windows);
      // Empty webview patterns mean that the window label alone decides for these entries.
      EXPECT_TRUE(entries[i].webview_patterns.empty());
      if (i == 0) continue;
      const GrantOrigin::Remote* remote = entries[i].origin.remote();
      ASSERT_NE(remote, nullptr);
      EXPECT_EQ(remote->source, remotes[i - 1]);
      ASSERT_NE(remote->pattern, nullptr);
    }
  }
}

TEST(GrantTable, CompiledPatternsAreSharedBetweenKeys) {
  const auto& first = tables().grants.begin()->second;
  for (const auto& [key, entries] : tables().grants) {
    // Compares pointers, not pattern text: entry i of each key must hold the very object that
    // entry i of the first key holds. Starts at 1 because entry 0 is local and has no remote
    // pattern.
    for (std::size_t i = 1; i < entries.size(); ++i)
      EXPECT_EQ(entries[i].origin.remote()->pattern, first[i].origin.remote()->pattern) << key;
  }
}

TEST(AccessTables, DeniedTableEmptyAndOwnManifestPresent) {
  EXPECT_TRUE(tables().denied.empty());
  EXPECT_TRUE(tables().has_own_manifest);
  // The own manifest, the core manifest and the nine area manifests.
  EXPECT_EQ(tables().manifests.size(), 11u);
}

TEST(RemotePattern, OriginsCoverEveryPathQueryAndFragmentOfTheirHost) {
  struct Case {
    std::string_view source;
    std::string_view page;
    bool matches;
  };
  const Case cases[] = {
      {"https://app.vumak.example", "https://app.vumak.example/", true},
      {"https://app.vumak.example", "https://app.vumak.example/any/path?q#f", true},
      {"https://app.vumak.example", "https://app.vumak.example:443/x", true},
      {"https://app.vumak.example", "https://app.vumak.example:8443/", false},
      {"https://app.vumak.example", "http://app.vumak.example/", false},
      {"https://app.vumak.example", "https://play.vumak.example/", false},
      {"https://app.vumak.example/", "https://app.vumak.example/deep/page?x", true},
      {"https://app.vumak.example/app/*", "https://app.vumak.example/app/ostrel?standalone=1",
       true},
      {"https://app.vumak.example/app/*", "https://app.vumak.example/other", false},
      {"https://*.vumak.example", "https://deep.sub.vumak.example/x", true},
      {"https://*.vumak.example", "https://vumak.example/", false},
      {"https://*.vumak.example", "https://foreign.example/", false},
      {"https://*.vumak.example", "https://vumak.example.foreign.example/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " vs " + std::string(c.page));
    auto pattern = compile_remote_pattern(c.source);
    // The message reads pattern.error() only when the assertion fails, which is the one case where
    // there is an error to read.
    ASSERT_TRUE(pattern.has_value()) << pattern.error();
    EXPECT_EQ(pattern->test(parsed(c.page)), c.matches);
  }
}

// Bit i set: entry i of the key's entries is in the match.
std::uint64_t entry_bits(const GrantMatch& match, const std::vector<GrantEntry>& entries) {
  std::uint64_t bits = 0;
  // The index comes from pointer subtraction, so each entry must point into this same vector, not
  // into a copy or another key's entries. A match of entries 1 and 3 gives 0b1010.
  for (const GrantEntry* entry : match) bits |= std::uint64_t{1} << (entry - entries.data());
  return bits;
}

// The grant matrix: a call is admitted exactly when its window label, its origin and its
// command are each granted; the matching entries are the ones its origin reaches.
TEST(ResolveGrant, MatrixOfLabelsOriginsAndCommands) {
  struct Label {
    std::string_view text;
    bool granted;
  };
  // "*" may stand for nothing, so "vumak-battle-" and "private-" are granted. Matching covers the
  // whole label and respects case: "xmain", "main " and "MAIN" all miss.
  const Label labels[] = {
      {"main", true},
      {"vumak-battle-x", true},
      {"vumak-battle-", true},
      {"private-", true},
      {"private-room-2", true},
      {"vumak-game", false},
      {"MAIN", false},
      {"Private-x", false},
      {"xmain", false},
      {"main ", false},
      {"", false},
  };
  struct Origin {
    std::optional<std::string_view> page;  // none: the shell's local page
    std::uint64_t entries;                 // bit i: entry i matches
  };
  // The app page is reached by its own origin, entry 1, and by the wildcard, entry 3, hence
  // 0b1010. The play page is reached by entries 2 and 3, and a deeper subdomain by the wildcard
  // alone. Zero means that no entry matches, so the call is refused whatever its label and
  // command.
  const Origin origins[] = {
      {std::nullopt, 0b0001},
      {"https://app.vumak.example/any/path?q#f", 0b1010},
      {"https://play.vumak.example/", 0b1100},
      {"https://deep.sub.vumak.example/x", 0b1000},
      {"https://vumak.example/", 0},
      {"http://app.vumak.example/", 0},
      {"https://app.vumak.example:8443/", 0},
      {"https://foreign.example/", 0},
  };
  struct Command {
    std::string_view name;
    bool granted;
  };
  // Names are looked up exactly: a changed letter case, a trailing space or "|", or a missing
  // "plugin:" prefix makes a different name. The three stock commands refused here, close,
  // set_size and set_app_theme, are known but lie outside the default sets.
  const Command commands[] = {
      {"tts_speak", true},
      {"vumak_signin_forget_here", true},
      {"xelo_devtools", true},
      {"plugin:app|version", true},
      {"plugin:event|emit_to", true},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:webview|internal_toggle_devtools", true},
      {"plugin:window|close", false},
      {"plugin:window|set_size", false},
      {"plugin:app|set_app_theme", false},
      {"tts_Stop", false},
      {"tts_stop ", false},
      {"vumak_gate", false},
      {"plugin:app|version|", false},
      {"plugin:APP|version", false},
      {"app|version", false},
      {"", false},
  };

  for (const Origin& o : origins) {
    const std::optional<url::Url> page =
        o.page ? std::optional<url::Url>(parsed(*o.page)) : std::nullopt;
    const CallOrigin origin = page ? CallOrigin::remote(*page) : CallOrigin::local();
    for (const Label& l : labels) {
      for (const Command& c : commands) {
        SCOPED_TRACE(std::string(o.page.value_or("local")) + " | " + std::string(l.text) + " | " +
                     std::string(c.name));
        // 8 origins, 11 labels and 17 commands make 1496 calls, of which 4 x 5 x 7 = 140 are to be
        // admitted.
        const bool want = l.granted && o.entries != 0 && c.granted;
        // The same text serves as window label and webview label, so this matrix cannot tell the
        // two apart; WebviewLabelAloneGrantsNothingWithoutWebviewPatterns does that.
        const auto got = resolve_grant(tables(), c.name, l.text, l.text, origin);
        ASSERT_EQ(got.has_value(), want);
        if (got) {
          // at() finds the key because got, checked against want just above, is set only for a
          // granted command.
          EXPECT_EQ(entry_bits(*got, tables().grants.at(std::string(c.name))), o.entries);
        }
      }
    }
  }
}

TEST(ResolveGrant, EveryKeyAdmittedFromMainOnThePlatformOrigin) {
  const url::Url page = parsed("https://app.vumak.example/app/ostrel?standalone=1&sv=1.0.0.2");
  for (const auto& [key, entries] : tables().grants) {
    // The key itself is the command name here, so a key that is stored but cannot be resolved
    // shows up by name.
    const auto got = resolve_grant(tables(), key, "main", "main", CallOrigin::remote(page));
    EXPECT_TRUE(got.has_value()) << key;
  }
}

TEST(ResolveGrant, MatchedEntriesIterateInTableOrder) {
  const url::Url page = parsed("https://app.vumak.example/");
  const auto got = resolve_grant(tables(), "tts_speak", "main", "main", CallOrigin::remote(page));
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 2u);
  std::vector<std::string> sources;
  for (const GrantEntry* e : *got) sources.push_back(e->origin.remote()->source);
  // Entry 1 comes before entry 3. The comparison is between sequences, so a match holding the
  // right entries in another order fails.
  EXPECT_EQ(sources,
            (std::vector<std::string>{std::string(settings::platform_origin),
                                      "https://*." + std::string(settings::platform_domain)}));
}

TEST(ResolveGrant, WebviewLabelAloneGrantsNothingWithoutWebviewPatterns) {
  const url::Url page = parsed("https://app.vumak.example/");
  // The window label is the third argument and the webview label the fourth. With no webview
  // patterns, "main" counts only in the window position.
  EXPECT_FALSE(
      resolve_grant(tables(), "tts_speak", "vumak-game", "main", CallOrigin::remote(page)));
  EXPECT_TRUE(resolve_grant(tables(), "tts_speak", "main", "vumak-game", CallOrigin::remote(page)));
}

// Small capabilities over the real manifests, for the paths the program's own capability does
// not take.
Capability capability(std::vector<std::string> permissions) {
  // remote_urls and webviews keep their defaults; a test that needs them fills them in.
  Capability c;
  c.local = true;
  c.windows = {"main"};
  c.permissions = std::move(permissions);
  return c;
}

TEST(BuildGrantTables, DenyPermissionFillsTheDeniedTableAndRefusesTheCall) {
  const AccessTables t =
      build_access_tables(capability({"allow-tts-speak", "allow-tts-stop", "deny-tts-speak"}));
  // A denied command still gets its grants key: tts_speak and tts_stop make two. The refusal comes
  // from the denied table, which outweighs the grant.
  EXPECT_EQ(t.grants.size(), 2u);
  ASSERT_EQ(t.denied.size(), 1u);
  EXPECT_TRUE(t.denied.contains("tts_speak"));
  EXPECT_FALSE(resolve_grant(t, "tts_speak", "main", "main", CallOrigin::local()));
  EXPECT_TRUE(resolve_grant(t, "tts_stop", "main", "main", CallOrigin::local()));
}

TEST(BuildGrantTables, WebviewPatternsGrantByWebviewLabel) {
  Capability c = capability({"core:event:default"});
  // With the window patterns gone, only the webview label can match. "panel-1" therefore grants as
  // webview label and does nothing as window label.
  c.windows.clear();
  c.webviews = {"panel-*"};
  const AccessTables t = build_access_tables(c);
  // The default set of core:event expands to its four allow records, one key each.
  EXPECT_EQ(t.grants.size(), 4u);
  EXPECT_TRUE(resolve_grant(t, "plugin:event|listen", "other", "panel-1", CallOrigin::local()));
  EXPECT_FALSE(resolve_grant(t, "plugin:event|listen", "panel-1", "other", CallOrigin::local()));
}

TEST(BuildGrantTables, FailuresNameTheirCause) {
  struct Case {
    std::string_view what;
    Capability capability;
    std::string_view message_part;
  };
  Capability bad_origin = capability({"allow-tts-speak"});
  bad_origin.remote_urls = {"app.vumak.example"};
  Capability bad_regexp = capability({"allow-tts-speak"});
  bad_regexp.remote_urls = {"https://app.vumak.example/(unclosed"};
  Capability bad_glob = capability({"allow-tts-speak"});
  // The byte 0xFF never occurs in valid UTF-8.
  bad_glob.windows = {"main\xff"};
  const Case cases[] = {
      {"unknown own permission", capability({"allow-nothing-here"}), "allow-nothing-here"},
      {"unknown manifest", capability({"core:nope:default"}), "core:nope"},
      {"unknown set", capability({"core:app:missing"}), "core:app:missing"},
      {"origin without a scheme", bad_origin, "app.vumak.example"},
      {"pattern that does not compile", bad_regexp, "(unclosed"},
      {"glob that does not compile", bad_glob, "window pattern"},
  };
  // These cases use the real manifests, so each failure comes from the capability alone.
  // "core:nope" has no manifest, whereas "core:app" exists but has no set called "missing".
  const ManifestTable manifests = build_manifest_table();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = build_grant_tables(manifests, c.capability);
    ASSERT_FALSE(got.has_value());
    EXPECT_NE(got.error().find(c.message_part), std::string::npos) << got.error();
  }
}

TEST(BuildGrantTables, CycleOfSetsIsAnError) {
  ManifestTable manifests;
  PermissionManifest m;
  // Set a names b and b names a. The table is made by hand because the real manifests hold no
  // named sets. Expansion has to end with an error instead of recursing without end.
  m.permission_sets.emplace("a", PermissionGroup{"a", "", {"b"}});
  m.permission_sets.emplace("b", PermissionGroup{"b", "", {"a"}});
  manifests.emplace("loop", std::move(m));
  auto got = build_grant_tables(manifests, capability({"loop:a"}));
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().find("too deep"), std::string::npos) << got.error();
}

TEST(BuildAccessTablesDeathTest, MalformedOriginIsFatal) {
  Capability c = capability({"allow-tts-speak"});
  c.remote_urls = {"https://app.vumak.example/(unclosed"};
  // build_grant_tables hands the same kind of failure back as a value, but build_access_tables
  // ends the process. EXPECT_DEATH runs the call in a child process and matches the text against
  // what it wrote to stderr.
  EXPECT_DEATH(build_access_tables(c), "access tables: URL pattern");
}

}  // namespace
}  // namespace vumak::context
