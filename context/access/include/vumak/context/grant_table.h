// The grant table: which page commands may be called, from which windows and page origins.
// It is the application's one capability resolved against the permission manifests, built once
// at start-up and read-only afterwards; admission decides every page call from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vumak/context/permission_manifest.h"
#include "vumak/url/label_glob.h"
#include "vumak/url/url.h"
#include "vumak/url/url_pattern.h"

namespace vumak::context {

// Where a granted call may come from.
struct GrantOrigin {
  // A page of the shell's own local content.
  struct Local {};
  // An https page matched by a URL pattern, compiled once and shared by every entry.
  struct Remote {
    std::string source;
    std::shared_ptr<const url::UrlPattern> pattern;
  };

  std::variant<Local, Remote> value;

  bool is_local() const { return std::holds_alternative<Local>(value); }
  const Remote* remote() const { return std::get_if<Remote>(&value); }
};

struct GrantEntry {
  std::optional<std::uint64_t> scope_key;
  std::vector<url::LabelGlob> window_patterns;
  std::vector<url::LabelGlob> webview_patterns;
  GrantOrigin origin;
};

// Command name -> its entries in table order; exact, byte-wise lookup.
using GrantTable = std::map<std::string, std::vector<GrantEntry>, std::less<>>;
// Same shape as GrantTable: a name listed here is refused whatever its entries say.
using DeniedTable = GrantTable;

// A capability in the form it is written: which origins, labels and permissions it grants.
// Permission names follow the manifest rules; a bare name means the program's own manifest.
struct Capability {
  bool local = false;
  std::vector<std::string> remote_urls;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> permissions;
};

// The program's one capability: local pages, the platform origin, the second site and every
// https subdomain of the platform domain; the windows "main", "vumak-battle-*", "private-*";
// the own allow permissions and the "core" default set.
Capability app_capability();

// The remote rule: a URL Pattern constructor string whose missing search and hash (and a
// missing, empty or "/" pathname) become "*", so an origin matches every page under it.
std::expected<url::UrlPattern, std::string> compile_remote_pattern(std::string_view source);

struct GrantTables {
  GrantTable grants;
  DeniedTable denied;
};

// Resolves `capability` against `manifests`: every command an allowed permission reaches is a
// grant key, every command a reached deny permission names is a denied key, each with the same
// entries. Fails on a permission name that resolves to nothing, a cycle of sets, or a glob or
// URL pattern that does not compile.
std::expected<GrantTables, std::string> build_grant_tables(const ManifestTable& manifests,
                                                           const Capability& capability);

struct AccessTables {
  ManifestTable manifests;
  GrantTable grants;
  DeniedTable denied;
  bool has_own_manifest = false;
};

// The manifests and the grants of app_capability(). A pattern that does not compile (a
// malformed origin setting) is fatal: the message goes to standard error and the process
// aborts.
AccessTables build_access_tables();
// The same for another capability; as fatal when it does not resolve.
AccessTables build_access_tables(const Capability& capability);

// Where a call comes from. A remote origin refers to the caller's parsed page address, which
// must outlive the resolve_grant call; nothing is copied.
class CallOrigin {
 public:
  static CallOrigin local() { return CallOrigin(nullptr); }
  static CallOrigin remote(const url::Url& page) { return CallOrigin(&page); }

  bool is_local() const { return page_ == nullptr; }
  const url::Url* page() const { return page_; }

 private:
  explicit CallOrigin(const url::Url* page) : page_(page) {}
  const url::Url* page_;
};

// The entries of one key that matched a call, in table order. Refers into the table it came
// from; valid as long as that table.
using GrantMatch = std::vector<const GrantEntry*>;

// The matching entries of `command` for a call from the given window and webview labels and
// origin, or nothing when the call is not granted: a denied name, a name with no key, or no
// entry whose origin and labels both match.
std::optional<GrantMatch> resolve_grant(const AccessTables& tables, std::string_view command,
                                        std::string_view window_label,
                                        std::string_view webview_label, CallOrigin origin);

}  // namespace vumak::context
