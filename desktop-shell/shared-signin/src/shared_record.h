#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vumak::signin {

struct SharedSignin;

// The one piece of sign-in state that the platform's desktop applications of a user share. Its
// text is a format that the other applications read and write too.
struct SharedRecord {
  std::uint8_t v = 1;
  std::string user_id;
  std::string refresh_token;
  std::int64_t updated_at = 0;  // milliseconds since the Unix epoch

  friend bool operator==(const SharedRecord&, const SharedRecord&) = default;
};

// Whether every byte is allowed in a refresh token (the empty text passes; length is separate).
bool token_chars_valid(std::string_view text);

// Whether a user id meets its rule: 1-64 bytes of ASCII letters, digits, "_" and "-".
bool user_id_valid(std::string_view user_id);

// Whether a record meets every field rule.
bool shared_record_valid(const SharedRecord& record);

// A new record stamped with now_millis, or nothing when either text breaks its rule.
std::optional<SharedRecord> shared_record_new(std::string_view user_id, std::string_view refresh_token);

// The stored text: compact JSON, members in the order v, user_id, refresh_token, updated_at.
std::string shared_record_to_json(const SharedRecord& record);

// Reads a stored text: an object (any order, other members skipped, updated_at optional) or an
// array of three or four elements. Anything unreadable or breaking a rule gives nothing.
std::optional<SharedRecord> read_shared_record_text(std::string_view text);

// The record in the keyring: a record, nothing (no item, or a text that is no valid record), or
// the keyring error's display text.
std::expected<std::optional<SharedRecord>, std::string> load_shared_record(const SharedSignin& signin);

// Wall-clock milliseconds since the Unix epoch; 0 before it.
std::int64_t now_millis();

}  // namespace vumak::signin
