// Argument readers: a command's named arguments from its payload, each failure one error
// string, "invalid args `<key>` for command `<command>`: " + the cause.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vumak/shell/channel.h"

namespace vumak::shell {

class Args {
 public:
  Args(std::string_view command, const Payload& payload) : command_(command), payload_(payload) {}
  explicit Args(const Invoke& call) : Args(call.command, call.payload) {}

  // Absent: an error; null is a value here. Bytes anywhere in it are refused.
  std::expected<Json, std::string> required_value(std::string_view key) const;
  // Absent or null: an error.
  std::expected<std::string, std::string> required_text(std::string_view key) const;
  std::expected<std::uint64_t, std::string> required_u64(std::string_view key) const;
  // Every JSON number, converted to the nearest representable value.
  std::expected<double, std::string> required_f64(std::string_view key) const;
  std::expected<bool, std::string> required_bool(std::string_view key) const;
  // Absent or null: nothing.
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  // Every JSON number, converted to the nearest representable value.
  std::expected<std::optional<double>, std::string> optional_f64(std::string_view key) const;
  std::expected<std::optional<float>, std::string> optional_f32(std::string_view key) const;
  // Only integers written without fraction or exponent, from 0 up.
  std::expected<std::optional<std::uint64_t>, std::string> optional_u64(std::string_view key) const;
  std::expected<std::optional<bool>, std::string> optional_bool(std::string_view key) const;
  // Any JSON value, as sent; absent is nothing. Bytes anywhere in it are refused.
  std::expected<std::optional<Json>, std::string> optional_value(std::string_view key) const;
  // Bytes: a typed array or an ArrayBuffer as the page sent it, or a list of whole numbers
  // from 0 to 255.
  std::expected<std::vector<std::uint8_t>, std::string> required_bytes(std::string_view key) const;

  // The full error text for `key` with `cause`.
  std::string invalid(std::string_view key, std::string_view cause) const;

 private:
  // The key's value; nothing when absent; an error for a bytes payload.
  std::expected<std::optional<Json>, std::string> lookup(std::string_view key) const;
  // The same, the key's absence an error.
  std::expected<Json, std::string> present(std::string_view key) const;

  std::expected<std::uint64_t, std::string> unsigned_of(std::string_view key,
                                                        const Json& value) const;

  std::string_view command_;
  const Payload& payload_;
};

// "a string", "a number", "null", ... as the type errors name what they found.
std::string_view json_kind(const Json& value);

}  // namespace vumak::shell
