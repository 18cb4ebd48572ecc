/*
 * Builds the table from manifest key to permission records and default set. build_manifest_table
 * makes one manifest for the program's own commands, one core manifest that holds no records but
 * joins the area sets, and one manifest per stock area. Records and default-set names both go
 * through permission_identifier, so a name in an area's default set is also the key of a record.
 */
#include "vumak/context/permission_manifest.h"

#include <algorithm>
#include <string>
#include <utility>

#include "vumak/context/stock_commands.h"

namespace vumak::context {
namespace {

PermissionRecord allow_record(std::string_view command) {
  PermissionRecord r;
  r.identifier = permission_identifier(PermissionKind::Allow, command);
  r.allowed_commands.emplace_back(command);
  return r;
}

PermissionRecord deny_record(std::string_view command) {
  PermissionRecord r;
  r.identifier = permission_identifier(PermissionKind::Deny, command);
  r.denied_commands.emplace_back(command);
  return r;
}

void insert_record(PermissionManifest& manifest, PermissionRecord record) {
  // The key is copied out before the move, which may leave record.identifier empty.
  std::string key = record.identifier;
  manifest.permissions.emplace(std::move(key), std::move(record));
}

PermissionGroup default_group(std::vector<std::string> names) {
  return PermissionGroup{std::string(default_set_name), std::string(), std::move(names)};
}

PermissionManifest app_acl_manifest() {
  PermissionManifest m;
  // Two passes, so the allow records all go in before the first deny record; area_manifest
  // alternates the two per command instead.
  for (std::string_view command : app_acl_commands) insert_record(m, allow_record(command));
  for (std::string_view command : app_acl_commands) insert_record(m, deny_record(command));
  return m;
}

PermissionManifest core_manifest() {
  std::vector<std::string> names;
  names.reserve(core_default_set_order.size());
  for (std::string_view area : core_default_set_order) {
    // Area "path" gives "core:path:default", that is, the default set of the manifest keyed
    // "core:path".
    std::string name(area_key_prefix);
    name.append(area).append(1, ':').append(default_set_name);
    names.push_back(std::move(name));
  }
  PermissionManifest m;
  m.default_set = default_group(std::move(names));
  return m;
}

PermissionManifest area_manifest(std::string_view area) {
  PermissionManifest m;
  std::vector<std::string> defaults;
  for (const StockCommand& c : stock_commands) {
    if (c.area != area) continue;
    insert_record(m, allow_record(c.command));
    insert_record(m, deny_record(c.command));
    if (c.in_default_set)
      defaults.push_back(permission_identifier(PermissionKind::Allow, c.command));
  }
  m.default_set = default_group(std::move(defaults));
  return m;
}

}  // namespace

std::string permission_identifier(PermissionKind kind, std::string_view command) {
  std::string id = kind == PermissionKind::Allow ? "allow-" : "deny-";
  id.append(command);
  // The prefixes hold no underscore, so only the command part changes: Deny with "emit_to" gives
  // "deny-emit-to". Letter case is kept.
  std::replace(id.begin(), id.end(), '_', '-');
  return id;
}

ManifestTable build_manifest_table() {
  ManifestTable table;
  table.emplace(std::string(app_acl_key), app_acl_manifest());
  table.emplace(std::string(core_key), core_manifest());
  for (std::string_view area : stock_areas) {
    std::string key(area_key_prefix);
    key.append(area);
    table.emplace(std::move(key), area_manifest(area));
  }
  return table;
}

}  // namespace vumak::context
