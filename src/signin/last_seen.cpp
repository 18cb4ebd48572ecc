#include "last_seen.h"

namespace vumak::signin {

std::atomic<std::int64_t> LAST_SEEN_SIGNED_OUT_AT{0};

bool raise_last_seen(std::atomic<std::int64_t>& seen, std::int64_t stamp) {
  std::int64_t current = seen.load();
  while (current < stamp) {
    // A failed exchange reloads `current`; another raiser may have got there first.
    if (seen.compare_exchange_weak(current, stamp)) return true;
  }
  return false;
}

}  // namespace vumak::signin
