// An owned file descriptor, and writing a whole buffer to one.
#pragma once

#include <expected>
#include <span>
#include <string_view>
#include <utility>

namespace vumak::os {

// Closed when the holder goes; moving hands it on.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// open(2), tried again when a signal interrupts it; a descriptor below 0 on failure (errno
// set).
Fd open_file(const char* path, int flags, unsigned mode = 0);

// Writes all of `data`, tried again after a signal. The error is an errno value; a write that
// accepts nothing gives EIO.
std::expected<void, int> write_all(int fd, std::span<const unsigned char> data);
std::expected<void, int> write_all(int fd, std::string_view data);

}  // namespace vumak::os
