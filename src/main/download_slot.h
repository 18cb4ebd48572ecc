// The self-update download in progress, shared by the update commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace vumak::app {

struct DownloadSlot {
  std::mutex mutex;
  // Guarded by `mutex`.
  std::optional<std::filesystem::path> path;
  std::uint64_t total = 0;  // 0 when the page gave none
  std::uint64_t received = 0;
};

}  // namespace vumak::app
