// The keyring vault against a real Secret Service. Run as `vault_test keyring` inside
// tests/harness/keyring, as `vault_test no-service` with a session bus address that leads
// nowhere, or as `vault_test plain-session` beside plain_secret_service.py.
#include "vault.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shared_record.h"
#include "signin_context.h"
#include "vumak/settings.h"

namespace vumak::signin {
namespace {

// A valid record; tests store it, and some later look for its parts.
const std::string record_text =
    R"({"v":1,"user_id":"user-7","refresh_token":"abcdefghijklmnop/+=","updated_at":1700000000000})";

// A copy of one keyring item that stays usable after the libsecret objects are released.
struct Item {
  std::string label;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string secret;
};

// The table has no destroy functions and borrows the target's strings, so the target must outlive
// it. The caller owns the table itself.
GHashTable* attributes_of(const VaultTarget& target) {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"),
                      const_cast<char*>(target.service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("username"),
                      const_cast<char*>(target.account.c_str()));
  return attributes;
}

// Every item that carries the target's two attributes, as the keyring holds them.
std::vector<Item> items_of(const VaultTarget& target) {
  g_autoptr(GError) error = nullptr;
  // The session is opened up front because secrets travel through it.
  g_autoptr(SecretService) service =
      secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  EXPECT_NE(service, nullptr) << (error ? error->message : "");
  if (service == nullptr) return {};
  g_autoptr(GHashTable) attributes = attributes_of(target);
  // ALL returns each match and not just the first, UNLOCK asks for locked items to be opened, and
  // LOAD_SECRETS fetches the values in the same search. Without ALL, a test that counts copies
  // would see at most one.
  const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                    SECRET_SEARCH_LOAD_SECRETS);
  // The null schema makes the search go by the two attributes alone, so copies stored under
  // another schema name are found too.
  GList* found = secret_service_search_sync(service, nullptr, attributes, flags, nullptr, &error);
  EXPECT_EQ(error, nullptr) << (error ? error->message : "");
  std::vector<Item> items;
  for (GList* l = found; l != nullptr; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    Item out;
    g_autofree gchar* label = secret_item_get_label(item);
    out.label = label ? label : "";
    g_autoptr(GHashTable) attrs = secret_item_get_attributes(item);
    GHashTableIter it;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&it, attrs);
    while (g_hash_table_iter_next(&it, &key, &value)) {
      out.attributes.emplace_back(static_cast<const char*>(key), static_cast<const char*>(value));
    }
    // A hash table has no fixed order; sorting lets tests compare against a literal list.
    std::sort(out.attributes.begin(), out.attributes.end());
    // Null when the secret was not loaded, for instance because the item is still locked; the text
    // then stays empty. The length is used because a secret may contain NUL bytes.
    if (g_autoptr(SecretValue) secret = secret_item_get_secret(item)) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(secret, &length);
      out.secret.assign(bytes, length);
    }
    items.push_back(std::move(out));
  }
  // Frees the list and drops the reference held on each item; the strings were copied above.
  g_list_free_full(found, g_object_unref);
  return items;
}

// Stores raw bytes under the target's attributes the way another program might.
void store_raw(const VaultTarget& target, const std::string& bytes, const char* content_type,
               const char* collection = SECRET_COLLECTION_DEFAULT) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(SecretService) service =
      secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  ASSERT_NE(service, nullptr) << (error ? error->message : "");
  g_autoptr(GHashTable) attributes = attributes_of(target);
  // Takes length and content type as given, so a test can store bytes that vault_store is not
  // meant to produce.
  g_autoptr(SecretValue) value =
      secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), content_type);
  EXPECT_TRUE(secret_service_store_sync(service, nullptr, attributes, collection, "raw bytes",
                                        value, nullptr, &error))
      << (error ? error->message : "");
}

// Calls a method of the Secret Service on the session bus, as any client could.
GVariant* call_service(const char* path, const char* interface, const char* method, GVariant* args,
                       const char* reply_type) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  EXPECT_NE(bus, nullptr) << (error ? error->message : "");
  if (bus == nullptr) return nullptr;
  // The call consumes args when they are a fresh, floating variant, so callers do not free them.
  // The reply belongs to the caller. A reply of a type other than reply_type counts as an error,
  // and the call gives up after 20 s. Failures are recorded here and returned as null, so callers
  // must check.
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface, method, args,
                                  reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, &error);
  EXPECT_NE(reply, nullptr) << method << ": " << (error ? error->message : "");
  return reply;
}

constexpr const char* service_path = "/org/freedesktop/secrets";
constexpr const char* service_interface = "org.freedesktop.Secret.Service";

std::string default_collection() {
  g_autoptr(GVariant) reply = call_service(service_path, service_interface, "ReadAlias",
                                           g_variant_new("(s)", "default"), "(o)");
  const gchar* path = nullptr;
  // The & form lends a pointer into reply. The returned string is copied from it before reply is
  // released at the end of the function.
  if (reply != nullptr) g_variant_get(reply, "(&o)", &path);
  return path ? path : "";
}

// Locks the default collection through the service's Lock method: no prompt is needed for that.
void lock_default_collection() {
  const std::string collection = default_collection();
  ASSERT_FALSE(collection.empty());
  // The ^ao format reads a null-terminated array of C strings.
  const char* objects[] = {collection.c_str(), nullptr};
  g_autoptr(GVariant) reply = call_service(service_path, service_interface, "Lock",
                                           g_variant_new("(^ao)", objects), "(aoo)");
  ASSERT_NE(reply, nullptr);
}

// Unlocks it again with the keyring harness's password, through the keyring daemon's own
// interface for that (a plain session on this connection carries the password).
void unlock_default_collection() {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(bus, nullptr);
  // The session belongs to the bus connection that opened it, so the unlock call below must go
  // through the same bus object. A plain session needs no key exchange, hence the empty input.
  g_autoptr(GVariant) opened = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", service_path, service_interface, "OpenSession",
      g_variant_new("(sv)", "plain", g_variant_new_string("")), G_VARIANT_TYPE("(vo)"),
      G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, &error);
  ASSERT_NE(opened, nullptr) << error->message;
  g_autoptr(GVariant) output = nullptr;
  const gchar* session = nullptr;
  // session points into opened, which therefore has to live until the secret has been built;
  // output is a reference of its own.
  g_variant_get(opened, "(v&o)", &output, &session);
  static constexpr char password[] = "vumak-test";
  // The Secret structure: session path, cipher parameters, value and content type. The parameters
  // are empty because a plain session does not encrypt. The length leaves out the terminating NUL,
  // which would otherwise become part of the password and make it wrong.
  GVariant* secret = g_variant_new(
      "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password, sizeof password - 1, 1),
      "text/plain");
  const std::string collection = default_collection();
  // The @ in the argument format takes over the floating secret, so it is not freed here.
  g_autoptr(GVariant) unlocked = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", service_path,
      "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
      g_variant_new("(o@(oayays))", collection.c_str(), secret), nullptr, G_DBUS_CALL_FLAGS_NONE,
      20000, nullptr, &error);
  ASSERT_NE(unlocked, nullptr) << error->message;
}

// The paths of the target's items that the service reports locked.
std::vector<std::string> locked_items(const VaultTarget& target) {
  // Goes to SearchItems directly because that method reports the lock state without trying to
  // change it, whereas the search in items_of asks for an unlock.
  GVariantBuilder attributes;
  g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
  g_variant_builder_add(&attributes, "{ss}", "service", target.service.c_str());
  g_variant_builder_add(&attributes, "{ss}", "username", target.account.c_str());
  g_autoptr(GVariant) reply = call_service(service_path, service_interface, "SearchItems",
                                           g_variant_new("(a{ss})", &attributes), "(aoao)");
  std::vector<std::string> paths;
  if (reply == nullptr) return paths;
  // The reply lists unlocked paths first and locked ones second. The ^a&o format allocates just
  // the arrays and lends the strings, so g_autofree releases the arrays alone and the paths are
  // copied before reply goes.
  g_autofree const gchar** unlocked = nullptr;
  g_autofree const gchar** locked = nullptr;
  g_variant_get(reply, "(^a&o^a&o)", &unlocked, &locked);
  for (const gchar** p = locked; p != nullptr && *p != nullptr; ++p) paths.emplace_back(*p);
  return paths;
}

// Every test starts with no item under the shared target and removes what it stored. The fixture
// works on the real target names, which is why main insists on the harness before it selects these
// tests.
class Vault : public ::testing::Test {
 protected:
  // The stored text, or nothing; a keyring failure fails the test.
  std::optional<std::string> read_text() const {
    // An absent item and a failing keyring are different results: the first gives nullopt, the
    // second also fails the test. Without that, a broken keyring could pass for an empty one.
    auto read = vault_read(target_);
    if (!read) {
      ADD_FAILURE() << read.error();
      return std::nullopt;
    }
    return *read;
  }

  // Also removes items left by a run that was stopped early.
  void SetUp() override { ASSERT_TRUE(vault_clear(target_)); }
  void TearDown() override {
    // A test that stopped half-way leaves no locked keyring to the next.
    unlock_default_collection();
    // Has to follow the unlock, because a clear fails while an item is locked.
    EXPECT_TRUE(vault_clear(target_));
  }
  const VaultTarget target_ = vault_target();
};

// The service and account names are what other applications search by, so changing either would
// cut this program off from the record they share.
TEST(VaultTarget, NamesTheSharedItem) {
  const VaultTarget target = vault_target();
  EXPECT_EQ(target.service, vumak::settings::signin_service_id);
  EXPECT_TRUE(target.service.ends_with(".desktop.signin"));
  EXPECT_EQ(target.account, "shared");
}

TEST_F(Vault, AbsentStoreReadReplace) {
  EXPECT_EQ(read_text(), std::nullopt);

  ASSERT_TRUE(vault_store(target_, record_text));
  EXPECT_EQ(read_text(), record_text);

  ASSERT_TRUE(vault_store(target_, "second"));
  EXPECT_EQ(read_text(), "second");

  const auto items = items_of(target_);
  // Counting items matters because a read alone cannot tell a replaced item from a second one
  // beside it.
  ASSERT_EQ(items.size(), 1u);  // replaced, not added
  EXPECT_EQ(items[0].secret, "second");
  EXPECT_FALSE(items[0].label.empty());
  // The two identifying attributes and no schema name of ours, so that every application finds
  // and replaces the same item. The keyring may add its own generic type, and does so at times.
  auto attributes = items[0].attributes;
  std::erase(attributes,
             std::pair<std::string, std::string>("xdg:schema", "org.freedesktop.Secret.Generic"));
  const std::vector<std::pair<std::string, std::string>> expected = {{"service", target_.service},
                                                                     {"username", "shared"}};
  EXPECT_EQ(attributes, expected);
}

TEST_F(Vault, ClearTwice) {
  ASSERT_TRUE(vault_store(target_, record_text));
  EXPECT_TRUE(vault_clear(target_));
  // Clearing when nothing is stored succeeds, so callers need not check for an item first.
  EXPECT_TRUE(vault_clear(target_));
  EXPECT_EQ(read_text(), std::nullopt);
  EXPECT_TRUE(items_of(target_).empty());
}

TEST_F(Vault, ItemOfAnotherProgramIsFound) {
  // The single quotes protect the JSON's double quotes from the shell, which works as long as the
  // record holds no single quote. printf with %s adds no line feed, so the stored text equals
  // record_text exactly.
  const std::string command = "printf '%s' '" + record_text +
                              "' | secret-tool store --label='Another desktop app' service " +
                              target_.service + " username shared";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_text(), record_text);

  const SharedSignin signin = make_shared_signin(std::filesystem::temp_directory_path());
  // The result has two layers: the outer one says whether the keyring could be read, the inner one
  // whether a valid record was there. Both are checked before the fields are used.
  const auto loaded = load_shared_record(signin);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_TRUE(*loaded);
  EXPECT_EQ((*loaded)->user_id, "user-7");
  EXPECT_EQ((*loaded)->updated_at, 1700000000000);

  // A copy under another schema name in the same keyring is the same item too.
  const std::string copy = "printf old | secret-tool store --label='Older copy' service " +
                           target_.service + " username shared xdg:schema other.desktop.Schema";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  ASSERT_EQ(items_of(target_).size(), 2u);

  // Our store updates it in place and leaves one item, not two or three.
  ASSERT_TRUE(vault_store(target_, "mine"));
  const auto items = items_of(target_);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].secret, "mine");
}

TEST_F(Vault, LoadSharedRecordReadsOnlyValidRecords) {
  const SharedSignin signin = make_shared_signin(std::filesystem::temp_directory_path());
  // Stored nullopt means no item at all, unlike an item with empty text. A record may be an object
  // or an array, and the array row passes without an update time. The object with v 2 is not taken
  // as a record.
  const struct {
    std::optional<std::string> stored;
    bool record;
  } cases[] = {
      {std::nullopt, false},
      {record_text, true},
      {R"([1,"user-7","abcdefghijklmnop/+="])", true},
      {R"({"v":2,"user_id":"user-7","refresh_token":"abcdefghijklmnop/+="})", false},
      {"not json", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Each row starts from an empty keyring, so the text of the row before cannot answer for this
    // one.
    ASSERT_TRUE(vault_clear(target_));
    if (c.stored) {
      ASSERT_TRUE(vault_store(target_, *c.stored));
    }
    const auto loaded = load_shared_record(signin);
    ASSERT_TRUE(loaded) << loaded.error();  // an unreadable text is absent, not a failure
    EXPECT_EQ(loaded->has_value(), c.record) << c.stored.value_or("(none)");
  }
  // The stored text is left as it was.
  EXPECT_EQ(read_text(), "");
}

TEST_F(Vault, ALockedKeyringFailsEveryOperationAndKeepsTheRecord) {
  ASSERT_TRUE(vault_store(target_, record_text));
  lock_default_collection();
  // Makes sure the lock took effect; otherwise the failures below would prove nothing.
  ASSERT_EQ(locked_items(target_).size(), 1u);
  // With no prompter the Secret Service cannot unlock it: each operation fails, none gives
  // "no record" or "removed".
  const auto read = vault_read(target_);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), "the keyring is locked");
  const SharedSignin signin = make_shared_signin(std::filesystem::temp_directory_path());
  // The failure has to reach callers of the loader as a failure. Reported as an absent record, it
  // would look as if the user were signed out.
  EXPECT_FALSE(load_shared_record(signin).has_value());
  const auto stored = vault_store(target_, "other");
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error(), "the keyring is locked");
  const auto cleared = vault_clear(target_);
  ASSERT_FALSE(cleared.has_value());
  EXPECT_EQ(cleared.error(), "the keyring is locked");

  // Still present and still locked: the three failed operations neither removed the item nor
  // opened it.
  EXPECT_EQ(locked_items(target_).size(), 1u);
  // Needed before the read, which shows that the refused store left the old text in place.
  unlock_default_collection();
  EXPECT_EQ(read_text(), record_text);
}

TEST_F(Vault, ANewItemInALockedKeyringIsAFailure) {
  // Here the keyring is locked while it holds no matching item, so the store would have to create
  // one.
  lock_default_collection();
  const auto stored = vault_store(target_, record_text);
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error(), "the keyring is locked");
  unlock_default_collection();
  // After the unlock nothing has appeared: the refused store was not carried out late.
  EXPECT_EQ(read_text(), std::nullopt);
}

TEST_F(Vault, ACopyThatStaysLockedIsLoggedOnStoreAndFailsTheClear) {
  // The order matters: this copy must enter the default collection before it is locked, while the
  // second goes to the session collection and stays reachable. That gives one locked and one
  // unlocked item with the same attributes.
  ASSERT_TRUE(vault_store(target_, record_text));
  // A copy in the keyring's session collection, which is never locked.
  store_raw(target_, "session copy", "text/plain", SECRET_COLLECTION_SESSION);
  lock_default_collection();

  // The unlocked copy takes the new text; the locked one cannot go, which is logged once.
  testing::internal::CaptureStderr();
  // A store counts as done once a reachable copy holds the new text. The copy it cannot remove
  // leads to a log line and not to an error, and the line contains no part of the secret.
  const auto stored = vault_store(target_, "new text");
  const std::string logged = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(stored.has_value()) << stored.error();
  EXPECT_EQ(logged,
            "[vumak-signin] store: a second copy of the shared record could not be removed\n");
  EXPECT_EQ(read_text(), "new text");

  // The clear deletes nothing while a copy stays locked.
  const auto cleared = vault_clear(target_);
  ASSERT_FALSE(cleared.has_value());
  EXPECT_EQ(cleared.error(), "the keyring is locked");
  EXPECT_EQ(read_text(), "new text");

  unlock_default_collection();
  const auto items = items_of(target_);
  // Both copies survived the refused clear, and with the keyring open a single clear removes the
  // two together.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(vault_clear(target_));
  EXPECT_TRUE(items_of(target_).empty());
}

TEST_F(Vault, NameThatIsNotTextIsAFailure) {
  // The byte FF never occurs in UTF-8, and D-Bus strings must be UTF-8, so this name cannot be
  // sent. Each operation has to report that as an error and not as a missing item.
  const VaultTarget bad{"example.\xFF", "shared"};
  EXPECT_FALSE(vault_read(bad));
  EXPECT_FALSE(vault_store(bad, "x"));
  EXPECT_FALSE(vault_clear(bad));
}

TEST_F(Vault, SecretThatIsNotTextIsAFailure) {
  // Written past vault_store, as bytes that are not UTF-8. Unlike a text that is merely no valid
  // record, this makes the read and the loader fail.
  store_raw(target_, "\xFF\xFE\x00\x01", "application/octet-stream");
  const auto read = vault_read(target_);
  ASSERT_FALSE(read);
  EXPECT_FALSE(read.error().empty());
  const SharedSignin signin = make_shared_signin(std::filesystem::temp_directory_path());
  EXPECT_FALSE(load_shared_record(signin));
}

TEST(VaultWithoutService, EveryOperationFailsQuickly) {
  const VaultTarget target = vault_target();
  const SharedSignin signin = make_shared_signin(std::filesystem::temp_directory_path());
  // One clock covers the read, the store, the clear and the load together. The 10 s limit is below
  // the usual D-Bus reply time-out of 25 s, so a single call that waited it out would fail the
  // test.
  const auto start = std::chrono::steady_clock::now();
  const auto read = vault_read(target);
  ASSERT_FALSE(read);
  EXPECT_FALSE(read.error().empty());
  const auto stored = vault_store(target, record_text);
  ASSERT_FALSE(stored);
  EXPECT_FALSE(stored.error().empty());
  // Searches for the start of the refresh token in record_text, so quoting the record in the
  // message would be noticed.
  EXPECT_EQ(stored.error().find("abcdefghijklmnop"), std::string::npos);  // never the secret
  const auto cleared = vault_clear(target);
  ASSERT_FALSE(cleared);
  EXPECT_FALSE(cleared.error().empty());
  EXPECT_FALSE(load_shared_record(signin));
  // Nothing waits for a D-Bus time-out or retries.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(VaultWithPlainSessionOnly, EveryOperationIsRefused) {
  const VaultTarget target = vault_target();
  const SharedSignin signin = make_shared_signin(std::filesystem::temp_directory_path());
  // The service answers here but offers just the unencrypted session, and the vault refuses to use
  // it. The same message from all three operations shows that none falls back to sending the
  // record in plain form.
  const auto read = vault_read(target);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), "the Secret Service offers no encrypted session");
  const auto stored = vault_store(target, record_text);
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error(), "the Secret Service offers no encrypted session");
  const auto cleared = vault_clear(target);
  ASSERT_FALSE(cleared.has_value());
  EXPECT_EQ(cleared.error(), "the Secret Service offers no encrypted session");
  EXPECT_FALSE(load_shared_record(signin).has_value());
}

}  // namespace
}  // namespace vumak::signin

// Each mode needs a different session bus around the process, so one run can cover one group of
// tests only. GoogleTest removes its own flags first, which leaves the mode as argument 1.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "keyring") {
    // Never touch a real user's keyring.
    if (std::getenv("VUMAK_KEYRING_HOME") == nullptr) {
      std::fprintf(stderr, "SKIP: run through tests/harness/keyring\n");
      return 77;
    }
    // The dot after Vault keeps the two suites for the other modes out, although their names begin
    // the same way. Setting the filter here, after InitGoogleTest, replaces one given on the
    // command line.
    GTEST_FLAG_SET(filter, "Vault.*:VaultTarget.*");
  } else if (mode == "no-service") {
    GTEST_FLAG_SET(filter, "VaultWithoutService.*");
  } else if (mode == "plain-session") {
    GTEST_FLAG_SET(filter, "VaultWithPlainSessionOnly.*");
  } else {
    // A missing or unknown mode runs no test, so a plain start of the binary never reaches a
    // keyring.
    std::fprintf(stderr, "usage: %s keyring|no-service|plain-session\n", argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
