/*
 * Turns a capability into lookup tables and decides calls from them. Building compiles the label
 * globs and URL patterns into one list of entries, follows permission names down to command keys,
 * and gives every key a copy of that list. build_access_tables adds the manifests and aborts on an
 * error, so its caller only ever gets complete tables. resolve_grant then just reads them: the
 * denied names first, then the key's entries, filtered by origin and labels.
 */
#include "vumak/context/grant_table.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "vumak/context/stock_commands.h"
#include "vumak/settings.h"

namespace vumak::context {
namespace {

// Sets nest two deep here ("core:default" -> "core:path:default"); anything far deeper is a
// cycle.
constexpr int max_set_depth = 16;

// The grant key of a command of a manifest: own commands as they are, area commands with
// the stock prefix.
std::string command_key(std::string_view manifest_key, std::string_view command) {
  // Own commands keep their bare name. For "core:path" the area passed on is "path"; a key without
  // the "core:" prefix is passed whole.
  if (manifest_key == app_acl_key) return std::string(command);
  std::string_view area = manifest_key;
  if (area.starts_with(area_key_prefix)) area.remove_prefix(area_key_prefix.size());
  return stock_command_name(area, command);
}

// Follows permission and set names down to records, collecting the commands they allow and
// deny.
class CapabilityResolver {
 public:
  // Holds a reference, so the manifests must outlive the resolver.
  explicit CapabilityResolver(const ManifestTable& manifests) : manifests_(manifests) {}

  // Walks depth first from one name. `context` is the manifest key in which a bare name is looked
  // up. Results pile up over successive calls and may hold duplicates; after an error the lists
  // are partial and must not be used.
  std::expected<void, std::string> resolve(std::string_view name, std::string_view context,
                                           int depth) {
    // The capability's own names start at depth 0, so depth 16 still passes and 17 fails. This is
    // what ends a cycle of sets, as visited names are not recorded.
    if (depth > max_set_depth)
      return std::unexpected("permission sets nest too deep at " + std::string(name));
    std::string_view manifest_key = context;
    std::string_view local = name;
    // Divides at the last colon: "core:path:default" gives manifest "core:path" and name
    // "default", while "allow-tts-stop" has no colon and stays in the context manifest.
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
      manifest_key = name.substr(0, colon);
      local = name.substr(colon + 1);
    }
    const auto m = manifests_.find(manifest_key);
    if (m == manifests_.end())
      return std::unexpected("permission " + std::string(name) + ": no manifest " +
                             std::string(manifest_key));
    const PermissionManifest& manifest = m->second;

    // A permission takes precedence over a set of the same name. Both its lists are collected, so
    // a single record can add grant keys and denied keys.
    if (const auto r = manifest.permissions.find(local); r != manifest.permissions.end()) {
      for (const std::string& c : r->second.allowed_commands)
        allowed_.push_back(command_key(manifest_key, c));
      for (const std::string& c : r->second.denied_commands)
        denied_.push_back(command_key(manifest_key, c));
      return {};
    }
    const PermissionGroup* group = nullptr;
    if (local == default_set_name && manifest.default_set) {
      group = &*manifest.default_set;
    } else if (const auto s = manifest.permission_sets.find(local);
               s != manifest.permission_sets.end()) {
      group = &s->second;
    }
    if (group == nullptr)
      return std::unexpected("permission " + std::string(name) + ": not in manifest " +
                             std::string(manifest_key));
    for (const std::string& member : group->permissions) {
      // Members are resolved against the manifest that holds this group, not the caller's context,
      // so a bare member name means a neighbour of the group.
      if (auto done = resolve(member, manifest_key, depth + 1); !done) return done;
    }
    return {};
  }

  std::vector<std::string>& allowed() { return allowed_; }
  std::vector<std::string>& denied() { return denied_; }

 private:
  const ManifestTable& manifests_;
  std::vector<std::string> allowed_;
  std::vector<std::string> denied_;
};

// Stops at the first glob that fails; `what` only words the error. An empty source list is valid
// and gives an empty result.
std::expected<std::vector<url::LabelGlob>, std::string> compile_globs(
    const std::vector<std::string>& sources, std::string_view what) {
  std::vector<url::LabelGlob> globs;
  globs.reserve(sources.size());
  for (const std::string& source : sources) {
    auto glob = url::LabelGlob::compile(source);
    if (!glob)
      return std::unexpected(std::string(what) + " pattern `" + source + "`: " + glob.error());
    globs.push_back(std::move(*glob));
  }
  return globs;
}

// The entries every key of the capability carries: globs and URL patterns compiled once here,
// then shared by every copy.
std::expected<std::vector<GrantEntry>, std::string> capability_entries(
    const Capability& capability) {
  auto windows = compile_globs(capability.windows, "window");
  if (!windows) return std::unexpected(windows.error());
  auto webviews = compile_globs(capability.webviews, "webview");
  if (!webviews) return std::unexpected(webviews.error());

  std::vector<GrantEntry> entries;
  // The local entry, if any, comes first and the remote ones follow in capability order;
  // resolve_grant reports matches in this order. With neither, keys still exist but never match.
  if (capability.local)
    entries.push_back(
        GrantEntry{std::nullopt, *windows, *webviews, GrantOrigin{GrantOrigin::Local{}}});
  for (const std::string& source : capability.remote_urls) {
    auto pattern = compile_remote_pattern(source);
    if (!pattern) return std::unexpected("URL pattern `" + source + "`: " + pattern.error());
    auto shared = std::make_shared<const url::UrlPattern>(std::move(*pattern));
    entries.push_back(GrantEntry{std::nullopt, *windows, *webviews,
                                 GrantOrigin{GrantOrigin::Remote{source, std::move(shared)}}});
  }
  return entries;
}

// An empty list matches no label; it does not stand for "any label".
bool any_matches(const std::vector<url::LabelGlob>& globs, std::string_view label) {
  for (const url::LabelGlob& glob : globs)
    if (glob.matches(label)) return true;
  return false;
}

AccessTables access_tables_or_abort(const Capability& capability) {
  AccessTables tables;
  tables.manifests = build_manifest_table();
  auto grants = build_grant_tables(tables.manifests, capability);
  if (!grants) {
    std::fprintf(stderr, "access tables: %s\n", grants.error().c_str());
    std::fflush(stderr);
    std::abort();
  }
  tables.grants = std::move(grants->grants);
  tables.denied = std::move(grants->denied);
  tables.has_own_manifest = tables.manifests.contains(app_acl_key);
  return tables;
}

}  // namespace

// Own permissions are bare names, such as "allow-tts-stop" for "tts_stop", and resolve in the
// program's manifest; the last one is "core:default". No webview patterns are set, so the window
// label alone decides.
Capability app_capability() {
  Capability c;
  c.local = true;
  c.remote_urls = {
      std::string(settings::platform_origin),
      std::string(settings::second_site_origin),
      "https://*." + std::string(settings::platform_domain),
  };
  c.windows = {"main", "vumak-battle-*", "private-*"};
  for (std::string_view command : app_acl_commands)
    c.permissions.push_back(permission_identifier(PermissionKind::Allow, command));
  c.permissions.push_back(std::string(core_key) + ":" + std::string(default_set_name));
  return c;
}

std::expected<url::UrlPattern, std::string> compile_remote_pattern(std::string_view source) {
  auto init = url::parse_constructor_string(source);
  if (!init) return std::unexpected(init.error());
  // As the URLPattern constructor does for a string without a base URL.
  if (!init->protocol)
    return std::unexpected(std::string("a pattern without a base URL must name a protocol"));
  // Only empty parts are widened: a source with pathname "/app" keeps it and has just its search
  // and hash opened, while a pathname of "/" becomes "*".
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  return url::UrlPattern::create(*init);
}

std::expected<GrantTables, std::string> build_grant_tables(const ManifestTable& manifests,
                                                           const Capability& capability) {
  auto entries = capability_entries(capability);
  if (!entries) return std::unexpected(entries.error());

  CapabilityResolver resolver(manifests);
  for (const std::string& permission : capability.permissions) {
    // Passing the program's manifest key as context is what gives bare capability names their
    // meaning.
    if (auto done = resolver.resolve(permission, app_acl_key, 0); !done)
      return std::unexpected(done.error());
  }

  GrantTables tables;
  // A command reached through several permissions appears more than once; try_emplace keeps the
  // first, and nothing is lost because each key gets equal entries.
  for (std::string& key : resolver.allowed()) tables.grants.try_emplace(std::move(key), *entries);
  for (std::string& key : resolver.denied()) tables.denied.try_emplace(std::move(key), *entries);
  return tables;
}

AccessTables build_access_tables() { return access_tables_or_abort(app_capability()); }

AccessTables build_access_tables(const Capability& capability) {
  return access_tables_or_abort(capability);
}

std::optional<GrantMatch> resolve_grant(const AccessTables& tables, std::string_view command,
                                        std::string_view window_label,
                                        std::string_view webview_label, CallOrigin origin) {
  // Checked before the grants, so a deny wins even when the same command is also allowed.
  if (tables.denied.contains(command)) return std::nullopt;
  const auto key = tables.grants.find(command);
  if (key == tables.grants.end()) return std::nullopt;

  GrantMatch matched;
  for (const GrantEntry& entry : key->second) {
    // Cheapest test first: the origin's kind, then the labels, then the URL pattern.
    const GrantOrigin::Remote* remote = entry.origin.remote();
    // Skips entries whose kind differs from the call's. It also guarantees that a remote entry is
    // only tested with a non-null page(), which the pattern test below dereferences.
    if ((remote == nullptr) != origin.is_local()) continue;
    // One matching label is enough, webview or window; the entry is dropped only when both fail.
    if (!any_matches(entry.webview_patterns, webview_label) &&
        !any_matches(entry.window_patterns, window_label))
      continue;
    if (remote != nullptr && !remote->pattern->test(*origin.page())) continue;
    matched.push_back(&entry);
  }
  // Callers never see an empty match: a returned value holds at least one entry.
  if (matched.empty()) return std::nullopt;
  return matched;
}

}  // namespace vumak::context
