#include "vault.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "signin_log.h"
#include "vumak/settings.h"
#include "vumak/url/unicode.h"

namespace vumak::signin {
namespace {

// Every application that shares the record finds it by these two attributes alone, whatever
// schema name it stored the item under.
const SecretSchema& shared_schema() {
  static const std::string name(settings::signin_service_id);
  static const SecretSchema schema = {name.c_str(),
                                      SECRET_SCHEMA_DONT_MATCH_NAME,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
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

constexpr std::string_view encrypted_session = "dh-ietf1024-sha256-aes128-cbc-pkcs7";
constexpr std::string_view keyring_locked = "the keyring is locked";

// A handle on the item: the process-wide Secret Service connection with an encrypted session,
// and the attributes that name the item. Released at the end of each operation.
struct VaultEntry {
  ServicePtr service;
  AttributesPtr attributes;
};

std::expected<VaultEntry, std::string> vault_entry(const VaultTarget& target) {
  // D-Bus carries only UTF-8 strings.
  if (!text::is_valid_utf8(target.service) || !text::is_valid_utf8(target.account) ||
      target.service.find('\0') != std::string::npos ||
      target.account.find('\0') != std::string::npos) {
    return std::unexpected("the keyring item's name is not valid text");
  }
  GError* error = nullptr;
  ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
  if (!service) return std::unexpected(error_text(error, "the Secret Service is not available"));
  if (error != nullptr) g_error_free(error);
  // The client falls back to a plain session when the service offers no other; the secret
  // must never cross the bus in the clear.
  const gchar* algorithms = secret_service_get_session_algorithms(service.get());
  if (algorithms == nullptr || algorithms != encrypted_session) {
    return std::unexpected("the Secret Service offers no encrypted session");
  }
  AttributesPtr attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(target.service.c_str()));
  g_hash_table_insert(attributes.get(), g_strdup("username"), g_strdup(target.account.c_str()));
  return VaultEntry{std::move(service), std::move(attributes)};
}

std::string object_path(gpointer object) {
  return g_dbus_proxy_get_object_path(G_DBUS_PROXY(object));
}

// Every item with the two attributes, in every collection, unlocked ones first. Read, store and
// clear all find the item this way.
std::expected<std::vector<SecretItem*>, std::string> find_items(const VaultEntry& entry,
                                                                ItemList& owner) {
  GError* error = nullptr;
  owner.reset(secret_service_search_sync(entry.service.get(), &shared_schema(),
                                         entry.attributes.get(), SECRET_SEARCH_ALL, nullptr,
                                         &error));
  if (error != nullptr)
    return std::unexpected(error_text(error, "the keyring could not be searched"));
  std::vector<SecretItem*> items;
  for (GList* l = owner.get(); l != nullptr; l = l->next)
    items.push_back(static_cast<SecretItem*>(l->data));
  return items;
}

// Asks the Secret Service to unlock those of `objects` (items or collections) that are locked;
// it shows its own prompt. Gives the paths of those that stay locked.
template <class Object>
std::expected<std::set<std::string>, std::string> unlock(const VaultEntry& entry,
                                                         const std::vector<Object*>& objects,
                                                         gboolean (*is_locked)(Object*)) {
  std::set<std::string> locked;
  GList* to_unlock = nullptr;  // the list only; the objects stay with the caller
  for (Object* object : objects) {
    if (!is_locked(object)) continue;
    locked.insert(object_path(object));
    to_unlock = g_list_prepend(to_unlock, object);
  }
  if (to_unlock == nullptr) return locked;
  GList* unlocked = nullptr;
  GError* error = nullptr;
  secret_service_unlock_sync(entry.service.get(), to_unlock, nullptr, &unlocked, &error);
  g_list_free(to_unlock);
  for (GList* l = unlocked; l != nullptr; l = l->next) locked.erase(object_path(l->data));
  g_list_free_full(unlocked, g_object_unref);
  if (error != nullptr && !locked.empty())
    return std::unexpected(error_text(error, std::string(keyring_locked)));
  if (error != nullptr) g_error_free(error);
  return locked;
}

// A new item in the default collection, unlocked first when it is locked.
std::expected<void, std::string> create_item(const VaultEntry& entry, SecretValue* value) {
  GError* error = nullptr;
  const std::unique_ptr<SecretCollection, GObjectUnref> collection(secret_collection_for_alias_sync(
      entry.service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  if (error != nullptr)
    return std::unexpected(error_text(error, "the keyring could not be opened"));
  if (!collection) {
    // No default collection yet: the service makes one, as it sees fit.
    const gboolean stored =
        secret_service_store_sync(entry.service.get(), nullptr, entry.attributes.get(),
                                  SECRET_COLLECTION_DEFAULT, item_label, value, nullptr, &error);
    if (!stored || error != nullptr)
      return std::unexpected(error_text(error, "the keyring could not be written"));
    return {};
  }
  const auto locked =
      unlock(entry, std::vector<SecretCollection*>{collection.get()}, secret_collection_get_locked);
  if (!locked) return std::unexpected(locked.error());
  if (!locked->empty()) return std::unexpected(std::string(keyring_locked));
  // No schema, so that the item carries only the two identifying attributes.
  const std::unique_ptr<SecretItem, GObjectUnref> item(
      secret_item_create_sync(collection.get(), nullptr, entry.attributes.get(), item_label, value,
                              SECRET_ITEM_CREATE_NONE, nullptr, &error));
  if (!item || error != nullptr)
    return std::unexpected(error_text(error, "the keyring could not be written"));
  return {};
}

}  // namespace

VaultTarget vault_target() {
  return VaultTarget{std::string(settings::signin_service_id), "shared"};
}

std::expected<std::optional<std::string>, std::string> vault_read(const VaultTarget& target) {
  auto entry = vault_entry(target);
  if (!entry) return std::unexpected(std::move(entry.error()));
  ItemList owner;
  const auto items = find_items(*entry, owner);
  if (!items) return std::unexpected(items.error());
  if (items->empty()) return std::optional<std::string>{};
  SecretItem* item = items->front();
  const auto locked = unlock(*entry, std::vector<SecretItem*>{item}, secret_item_get_locked);
  if (!locked) return std::unexpected(locked.error());
  // A locked item is there all the same: never "no record".
  if (!locked->empty()) return std::unexpected(std::string(keyring_locked));
  GError* error = nullptr;
  if (!secret_item_load_secret_sync(item, nullptr, &error) || error != nullptr) {
    return std::unexpected(error_text(error, "the keyring could not be read"));
  }
  const ValuePtr value(secret_item_get_secret(item));
  if (!value) return std::unexpected("the keyring item holds no secret");
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  std::string secret(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
  if (!text::is_valid_utf8(secret))
    return std::unexpected("the stored secret is not valid UTF-8 text");
  return std::optional<std::string>(std::move(secret));
}

std::expected<void, std::string> vault_store(const VaultTarget& target, std::string_view secret) {
  auto entry = vault_entry(target);
  if (!entry) return std::unexpected(std::move(entry.error()));
  const ValuePtr value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  ItemList owner;
  const auto items = find_items(*entry, owner);
  if (!items) return std::unexpected(items.error());
  if (items->empty()) return create_item(*entry, value.get());

  // Whoever stored the item (another application, under another schema name, in another
  // collection) it is the same item: update it in place rather than add a second one.
  const auto locked = unlock(*entry, *items, secret_item_get_locked);
  if (!locked) return std::unexpected(locked.error());
  const auto target_item = std::ranges::find_if(
      *items, [&](SecretItem* item) { return !locked->contains(object_path(item)); });
  if (target_item == items->end()) return std::unexpected(std::string(keyring_locked));
  GError* error = nullptr;
  if (!secret_item_set_secret_sync(*target_item, value.get(), nullptr, &error) ||
      error != nullptr) {
    return std::unexpected(error_text(error, "the keyring could not be written"));
  }
  // A second copy would let a reader find the old secret. The new one is written, so a copy
  // that stays is logged, not a failure.
  bool all_removed = true;
  for (SecretItem* item : *items) {
    if (item == *target_item) continue;
    if (locked->contains(object_path(item)) || !secret_item_delete_sync(item, nullptr, &error) ||
        error != nullptr) {
      all_removed = false;
      if (error != nullptr) g_clear_error(&error);
    }
  }
  if (!all_removed) signin_log("store: a second copy of the shared record could not be removed");
  return {};
}

std::expected<void, std::string> vault_clear(const VaultTarget& target) {
  auto entry = vault_entry(target);
  if (!entry) return std::unexpected(std::move(entry.error()));
  ItemList owner;
  const auto items = find_items(*entry, owner);
  if (!items) return std::unexpected(items.error());
  if (items->empty()) return {};
  // A locked copy would outlive the sign-out: delete nothing unless every copy can go.
  const auto locked = unlock(*entry, *items, secret_item_get_locked);
  if (!locked) return std::unexpected(locked.error());
  if (!locked->empty()) return std::unexpected(std::string(keyring_locked));
  for (SecretItem* item : *items) {
    GError* error = nullptr;
    if (!secret_item_delete_sync(item, nullptr, &error) || error != nullptr) {
      return std::unexpected(error_text(error, "the keyring item could not be deleted"));
    }
  }
  return {};
}

}  // namespace vumak::signin
