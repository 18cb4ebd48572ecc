// Permission manifests: the named permissions of each command area and of the program's own
// commands. Constant; built once into the access tables and never consulted at run time
// (admission reads only the grant table).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumak::context {

enum class TargetPlatform : std::uint8_t { Linux, Macos, Windows, Android, Ios };

// Allows or denies named commands.
struct PermissionRecord {
  std::string identifier;  // equal to the record's key in its manifest
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::string> description;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
  std::optional<std::vector<TargetPlatform>> platforms;
  std::optional<std::uint64_t> version;  // non-zero when present

  bool operator==(const PermissionRecord&) const = default;
};

// Gathers permission names under one name. A name is either the bare identifier of a
// permission (or set) of the same manifest, or "<manifest key>:<set name>"; keys hold colons
// themselves, so such a name divides at its last colon.
struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // stored order, not sorted

  bool operator==(const PermissionGroup&) const = default;
};

struct PermissionManifest {
  std::optional<PermissionGroup> default_set;
  std::optional<nlohmann::json> scope_schema;
  std::map<std::string, PermissionRecord, std::less<>> permissions;
  std::map<std::string, PermissionGroup, std::less<>> permission_sets;

  bool operator==(const PermissionManifest&) const = default;
};

// Ordered by the bytes of the manifest key.
using ManifestTable = std::map<std::string, PermissionManifest, std::less<>>;

// The key of the program's own manifest; "_" sorts it before every "core" key.
inline constexpr std::string_view app_acl_key = "__app-acl__";
// The manifest that joins the area default sets.
inline constexpr std::string_view core_key = "core";
inline constexpr std::string_view area_key_prefix = "core:";
inline constexpr std::string_view default_set_name = "default";

// The program's own command names, each with an allow and a deny permission. The three
// "xelo_" names have no dispatcher case; they keep their permissions all the same.
inline constexpr std::array<std::string_view, 20> app_acl_commands = {
    "tts_available",
    "tts_speak",
    "tts_stop",
    "vumak_app_ready",
    "vumak_gate_open",
    "vumak_gate_show",
    "vumak_open_app_window",
    "vumak_open_window",
    "vumak_signin_forget",
    "vumak_signin_forget_here",
    "vumak_signin_mint",
    "vumak_signin_share",
    "vumak_signin_state",
    "vumak_update_begin",
    "vumak_update_chunk",
    "vumak_update_install",
    "vumak_window_ctl",
    "xelo_devtools",
    "xelo_private_window",
    "xelo_set_options",
};

enum class PermissionKind : std::uint8_t { Allow, Deny };

// "allow-" or "deny-" + the command name with every "_" written "-".
std::string permission_identifier(PermissionKind kind, std::string_view command);

// The eleven manifests: "__app-acl__", "core" and the nine "core:" + area manifests.
ManifestTable build_manifest_table();

}  // namespace vumak::context
