// Opening the shared directory without trusting its path: it may lie in the shared temporary
// directory under a name that anyone can compute.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace vumak::signin {

// An owned file descriptor, closed on destruction.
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

// The directory at `dir`, opened only when it is a real directory (not a symbolic link) owned by
// this user; otherwise a display text of why not.
std::expected<Fd, std::string> open_owned_dir(const std::filesystem::path& dir);

// The display text of an errno value.
std::string errno_text(int error);

// Writes all of `data`, retrying after a signal; false when a write fails or accepts nothing.
bool write_all(int fd, std::string_view data);

}  // namespace vumak::signin
