#include "vault.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "vumak/settings.h"
#include "vumak/url/unicode.h"

namespace vumak::signin {
namespace {

// Every application that shares the record finds it by these two attributes alone, whatever
// schema name it stored the item under.
const SecretSchema& shared_schema() {
  static const std::string name(settings::signin_service_id);
  static const SecretSchema schema = {
      name.c_str(),
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return schema;
}

constexpr const char* item_label = "Vumak desktop shared sign-in";

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct HashTableUnref {
  void operator()(GHashTable* p) const { g_hash_table_unref(p); }
};
struct ValueUnref {
  void operator()(SecretValue* p) const { secret_value_unref(p); }
};
struct ErrorFree {
  void operator()(GError* p) const { g_error_free(p); }
};
using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
struct ItemListFree {
  void operator()(GList* p) const { g_list_free_full(p, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

std::string error_text(GError* error, std::string_view fallback) {
  const ErrorPtr owned(error);
  if (error != nullptr && error->message != nullptr) return error->message;
  return std::string(fallback);
}

// A handle on the item: the process-wide Secret Service connection with an encrypted session,
// and the attributes that name the item. Released at the end of each operation.
struct VaultEntry {
  ServicePtr service;
  AttributesPtr attributes;
};

std::expected<VaultEntry, std::string> vault_entry(const VaultTarget& target) {
  // D-Bus carries only UTF-8 strings.
  if (!text::is_valid_utf8(target.service) || !text::is_valid_utf8(target.account) ||
      target.service.find('\0') != std::string::npos || target.account.find('\0') != std::string::npos) {
    return std::unexpected("the keyring item's name is not valid text");
  }
  GError* error = nullptr;
  ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
  if (!service) return std::unexpected(error_text(error, "the Secret Service is not available"));
  if (error != nullptr) g_error_free(error);
  AttributesPtr attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(target.service.c_str()));
  g_hash_table_insert(attributes.get(), g_strdup("username"), g_strdup(target.account.c_str()));
  return VaultEntry{std::move(service), std::move(attributes)};
}

}  // namespace

VaultTarget vault_target() { return VaultTarget{std::string(settings::signin_service_id), "shared"}; }

std::expected<std::optional<std::string>, std::string> vault_read(const VaultTarget& target) {
  auto entry = vault_entry(target);
  if (!entry) return std::unexpected(std::move(entry.error()));
  GError* error = nullptr;
  const ValuePtr value(
      secret_service_lookup_sync(entry->service.get(), &shared_schema(), entry->attributes.get(), nullptr, &error));
  if (error != nullptr) return std::unexpected(error_text(error, "the keyring could not be read"));
  if (!value) return std::optional<std::string>{};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  std::string secret(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
  if (!text::is_valid_utf8(secret)) return std::unexpected("the stored secret is not valid UTF-8 text");
  return std::optional<std::string>(std::move(secret));
}

std::expected<void, std::string> vault_store(const VaultTarget& target, std::string_view secret) {
  auto entry = vault_entry(target);
  if (!entry) return std::unexpected(std::move(entry.error()));
  const ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* error = nullptr;
  // Whoever stored the item (another application, under another schema name, in another
  // collection) it is the same item: update it in place rather than add a second one.
  const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
  const ItemList items(
      secret_service_search_sync(entry->service.get(), &shared_schema(), entry->attributes.get(), flags, nullptr, &error));
  if (error != nullptr) return std::unexpected(error_text(error, "the keyring could not be searched"));
  if (!items) {
    // No schema, so that the item carries only the two identifying attributes.
    const gboolean stored = secret_service_store_sync(entry->service.get(), nullptr, entry->attributes.get(),
                                                      SECRET_COLLECTION_DEFAULT, item_label, value.get(), nullptr, &error);
    if (!stored || error != nullptr) return std::unexpected(error_text(error, "the keyring could not be written"));
    return {};
  }
  auto* first = static_cast<SecretItem*>(items.get()->data);
  if (!secret_item_set_secret_sync(first, value.get(), nullptr, &error) || error != nullptr) {
    return std::unexpected(error_text(error, "the keyring could not be written"));
  }
  // A second copy would let a reader find the old secret.
  for (GList* rest = items.get()->next; rest != nullptr; rest = rest->next) {
    if (!secret_item_delete_sync(static_cast<SecretItem*>(rest->data), nullptr, &error) || error != nullptr) {
      return std::unexpected(error_text(error, "a second keyring item could not be deleted"));
    }
  }
  return {};
}

std::expected<void, std::string> vault_clear(const VaultTarget& target) {
  auto entry = vault_entry(target);
  if (!entry) return std::unexpected(std::move(entry.error()));
  GError* error = nullptr;
  // Deletes every matching item; FALSE without an error means there was none.
  secret_service_clear_sync(entry->service.get(), &shared_schema(), entry->attributes.get(), nullptr, &error);
  if (error != nullptr) return std::unexpected(error_text(error, "the keyring item could not be deleted"));
  return {};
}

}  // namespace vumak::signin
