// The newest signed-out marker stamp that this process has taken into account.
#pragma once

#include <atomic>
#include <cstdint>

namespace vumak::signin {

// Set once by the start decision; after that only raised, never lowered.
extern std::atomic<std::int64_t> LAST_SEEN_SIGNED_OUT_AT;

// Raises `seen` to `stamp` when it is lower, in one atomic step; true only when this call
// raised it, so two callers that bring the same new stamp react once between them.
bool raise_last_seen(std::atomic<std::int64_t>& seen, std::int64_t stamp);

inline bool raise_last_seen(std::int64_t stamp) {
  return raise_last_seen(LAST_SEEN_SIGNED_OUT_AT, stamp);
}

}  // namespace vumak::signin
