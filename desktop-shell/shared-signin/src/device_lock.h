#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "vumak/os/fd.h"

namespace vumak::signin {

// Why the device lock was not taken. Every caller shows both kinds as "busy".
struct LockError {
  enum class Kind : std::uint8_t {
    Busy,  // the time-out passed while another holder's fresh lock file stood in the way
    Io,    // the directory or the lock file could not be created
  };
  Kind kind;
  std::string text;  // Io: what failed, with the system's text

  friend bool operator==(const LockError&, const LockError&) = default;
};

// The inter-process lock of the shared sign-in: held by the existence of "device.lock" in the
// shared directory. Released when the value goes away.
class DeviceLock {
 public:
  DeviceLock(DeviceLock&& other) noexcept;
  DeviceLock& operator=(DeviceLock&& other) noexcept;
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  ~DeviceLock() { release(); }

  const std::filesystem::path& path() const { return path_; }
  bool held() const { return held_; }

  // Removes the lock file when it is still this holder's (it may have been taken over as stale
  // by then); a second call does nothing.
  void release();

 private:
  friend class DeviceLockAcquirer;
  DeviceLock() = default;

  std::filesystem::path path_;
  bool held_ = false;
  os::Fd dir_;
  std::string content_;  // what this holder wrote: pid and a random token
  bool content_written_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// A lock file counts as stale when it is more than 20 s old at `now`; a modification time in the
// future keeps it fresh.
bool lock_file_is_stale(std::chrono::system_clock::time_point mtime, std::chrono::system_clock::time_point now);

// Takes the lock in `dir` (created when missing, its permission bits made 0o700), polling every
// 40 ms until `timeout` has passed.
std::expected<DeviceLock, LockError> device_lock_acquire(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds timeout);

// The same with the wall clock used for the age of a lock file supplied by the caller.
std::expected<DeviceLock, LockError> device_lock_acquire(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds timeout,
                                                         const WallClock& wall_clock);

}  // namespace vumak::signin
