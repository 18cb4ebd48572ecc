#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vumak::signin {

// The stamp of the latest shared sign-out, from "signed-out-at" in the shared directory; 0 when
// there is none or it does not read.
std::int64_t read_signed_out_at(const std::filesystem::path& dir);

// The marker text's value: a signed 64-bit decimal integer between Unicode white space.
std::optional<std::int64_t> parse_signed_out_at(std::string_view text);

// The stamp that replaces `old` at wall-clock time `now`: always at least one more than `old`.
std::int64_t next_signed_out_stamp(std::int64_t old, std::int64_t now);

// Rewrites the marker with a new stamp (now_millis, or one more than the old value); reports
// nothing.
void write_signed_out_at(const std::filesystem::path& dir);

// The same with the wall-clock time given.
void write_signed_out_at(const std::filesystem::path& dir, std::int64_t now);

}  // namespace vumak::signin
