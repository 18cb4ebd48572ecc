#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vumak::signin {

// The name of the one keyring item that holds the shared record.
struct VaultTarget {
  std::string service;  // the service id
  std::string account;  // "shared"

  friend bool operator==(const VaultTarget&, const VaultTarget&) = default;
};

VaultTarget vault_target();

// The item's secret text, nothing when there is no item, or the keyring error's display text.
std::expected<std::optional<std::string>, std::string> vault_read(const VaultTarget& target);

// Sets the item's secret, creating the item or replacing its secret.
std::expected<void, std::string> vault_store(const VaultTarget& target, std::string_view secret);

// Deletes the item; a missing item is success.
std::expected<void, std::string> vault_clear(const VaultTarget& target);

}  // namespace vumak::signin
