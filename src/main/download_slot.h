// The self-update download in progress, shared by the update commands.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>

namespace vumak::app {

struct DownloadSlot {
  std::mutex mutex;
  // Guarded by `mutex`.
  bool poisoned = false;  // a holder failed while holding the lock; the fields may be torn
  std::optional<std::filesystem::path> path;
  std::uint64_t total = 0;  // 0 when the page gave none
  std::uint64_t received = 0;
};

// Holds the slot's lock; a holder that leaves by an exception poisons the slot.
class DownloadSlotLock {
 public:
  explicit DownloadSlotLock(DownloadSlot& slot)
      : slot_(slot), lock_(slot.mutex), exceptions_(std::uncaught_exceptions()) {}
  ~DownloadSlotLock() {
    if (std::uncaught_exceptions() > exceptions_) slot_.poisoned = true;
  }
  DownloadSlotLock(const DownloadSlotLock&) = delete;
  DownloadSlotLock& operator=(const DownloadSlotLock&) = delete;

  bool poisoned() const { return slot_.poisoned; }

 private:
  DownloadSlot& slot_;
  std::lock_guard<std::mutex> lock_;
  int exceptions_;
};

}  // namespace vumak::app
