// The keyring vault against a real Secret Service. Run as `vault_test keyring` inside
// tests/harness/keyring, or as `vault_test no-service` with a session bus address that leads
// nowhere.
#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shared_record.h"
#include "signin_context.h"
#include "vault.h"
#include "vumak/settings.h"

namespace vumak::signin {
namespace {

const std::string record_text =
    R"({"v":1,"user_id":"user-7","refresh_token":"abcdefghijklmnop/+=","updated_at":1700000000000})";

struct Item {
  std::string label;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string secret;
};

GHashTable* attributes_of(const VaultTarget& target) {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(target.service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("username"), const_cast<char*>(target.account.c_str()));
  return attributes;
}

// Every item that carries the target's two attributes, as the keyring holds them.
std::vector<Item> items_of(const VaultTarget& target) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(SecretService) service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  EXPECT_NE(service, nullptr) << (error ? error->message : "");
  if (service == nullptr) return {};
  g_autoptr(GHashTable) attributes = attributes_of(target);
  const auto flags =
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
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
    std::sort(out.attributes.begin(), out.attributes.end());
    if (g_autoptr(SecretValue) secret = secret_item_get_secret(item)) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(secret, &length);
      out.secret.assign(bytes, length);
    }
    items.push_back(std::move(out));
  }
  g_list_free_full(found, g_object_unref);
  return items;
}

// Stores raw bytes under the target's attributes the way another program might.
void store_raw(const VaultTarget& target, const std::string& bytes, const char* content_type) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(SecretService) service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  ASSERT_NE(service, nullptr) << (error ? error->message : "");
  g_autoptr(GHashTable) attributes = attributes_of(target);
  g_autoptr(SecretValue) value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), content_type);
  EXPECT_TRUE(secret_service_store_sync(service, nullptr, attributes, SECRET_COLLECTION_DEFAULT, "raw bytes", value,
                                        nullptr, &error))
      << (error ? error->message : "");
}

class Vault : public ::testing::Test {
 protected:
  // The stored text, or nothing; a keyring failure fails the test.
  std::optional<std::string> read_text() const {
    auto read = vault_read(target_);
    if (!read) {
      ADD_FAILURE() << read.error();
      return std::nullopt;
    }
    return *read;
  }

  void SetUp() override { ASSERT_TRUE(vault_clear(target_)); }
  void TearDown() override { EXPECT_TRUE(vault_clear(target_)); }
  const VaultTarget target_ = vault_target();
};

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
  ASSERT_EQ(items.size(), 1u);  // replaced, not added
  EXPECT_EQ(items[0].secret, "second");
  EXPECT_FALSE(items[0].label.empty());
  // The two identifying attributes and no schema name of ours, so that every application finds
  // and replaces the same item. The keyring may add its own generic type, and does so at times.
  auto attributes = items[0].attributes;
  std::erase(attributes, std::pair<std::string, std::string>("xdg:schema", "org.freedesktop.Secret.Generic"));
  const std::vector<std::pair<std::string, std::string>> expected = {{"service", target_.service},
                                                                     {"username", "shared"}};
  EXPECT_EQ(attributes, expected);
}

TEST_F(Vault, ClearTwice) {
  ASSERT_TRUE(vault_store(target_, record_text));
  EXPECT_TRUE(vault_clear(target_));
  EXPECT_TRUE(vault_clear(target_));
  EXPECT_EQ(read_text(), std::nullopt);
  EXPECT_TRUE(items_of(target_).empty());
}

TEST_F(Vault, ItemOfAnotherProgramIsFound) {
  const std::string command = "printf '%s' '" + record_text + "' | secret-tool store --label='Another desktop app' service " +
                              target_.service + " username shared";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_text(), record_text);

  const SharedSignin signin = make_shared_signin(std::filesystem::temp_directory_path());
  const auto loaded = load_shared_record(signin);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_TRUE(*loaded);
  EXPECT_EQ((*loaded)->user_id, "user-7");
  EXPECT_EQ((*loaded)->updated_at, 1700000000000);

  // A copy under another schema name in the same keyring is the same item too.
  const std::string copy = "printf old | secret-tool store --label='Older copy' service " + target_.service +
                           " username shared xdg:schema other.desktop.Schema";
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

TEST_F(Vault, NameThatIsNotTextIsAFailure) {
  const VaultTarget bad{"example.\xFF", "shared"};
  EXPECT_FALSE(vault_read(bad));
  EXPECT_FALSE(vault_store(bad, "x"));
  EXPECT_FALSE(vault_clear(bad));
}

TEST_F(Vault, SecretThatIsNotTextIsAFailure) {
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
  const auto start = std::chrono::steady_clock::now();
  const auto read = vault_read(target);
  ASSERT_FALSE(read);
  EXPECT_FALSE(read.error().empty());
  const auto stored = vault_store(target, record_text);
  ASSERT_FALSE(stored);
  EXPECT_FALSE(stored.error().empty());
  EXPECT_EQ(stored.error().find("abcdefghijklmnop"), std::string::npos);  // never the secret
  const auto cleared = vault_clear(target);
  ASSERT_FALSE(cleared);
  EXPECT_FALSE(cleared.error().empty());
  EXPECT_FALSE(load_shared_record(signin));
  // Nothing waits for a D-Bus time-out or retries.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace vumak::signin

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "keyring") {
    // Never touch a real user's keyring.
    if (std::getenv("VUMAK_KEYRING_HOME") == nullptr) {
      std::fprintf(stderr, "SKIP: run through tests/harness/keyring\n");
      return 77;
    }
    GTEST_FLAG_SET(filter, "Vault.*:VaultTarget.*");
  } else if (mode == "no-service") {
    GTEST_FLAG_SET(filter, "VaultWithoutService.*");
  } else {
    std::fprintf(stderr, "usage: %s keyring|no-service\n", argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
