#include "device_lock.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "shared_dir.h"
#include "vumak/os/error_text.h"
#include "vumak/os/owned_dir.h"

namespace vumak::signin {
namespace {

constexpr const char* lock_name = "device.lock";
constexpr auto stale_age = std::chrono::seconds(20);
constexpr auto poll_pause = std::chrono::milliseconds(40);

// A token that no other holder, in this process or another, will write.
std::string random_token() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < sizeof bytes) {
    // No system randomness: the clock and a process-wide counter still tell holders apart.
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t mix[2] = {
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
        counter.fetch_add(1) ^ static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
    static_assert(sizeof mix == sizeof bytes);
    std::memcpy(bytes, mix, sizeof bytes);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    token.push_back(hex[b >> 4]);
    token.push_back(hex[b & 0xF]);
  }
  return token;
}

std::chrono::system_clock::time_point mtime_of(const struct stat& st) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

LockError io_error(std::string_view what, std::string_view why) {
  std::string text(what);
  text.append(": ").append(why);
  return LockError{LockError::Kind::Io, std::move(text)};
}

}  // namespace

// Builds held locks; the one place that may touch DeviceLock's insides.
class DeviceLockAcquirer {
 public:
  static std::expected<DeviceLock, LockError> acquire(const std::filesystem::path& dir,
                                                      std::chrono::nanoseconds timeout,
                                                      const WallClock& wall_clock);
};

DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : path_(std::move(other.path_)),
      held_(std::exchange(other.held_, false)),
      dir_(std::move(other.dir_)),
      content_(std::move(other.content_)),
      content_written_(other.content_written_),
      dev_(other.dev_),
      ino_(other.ino_) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    held_ = std::exchange(other.held_, false);
    dir_ = std::move(other.dir_);
    content_ = std::move(other.content_);
    content_written_ = other.content_written_;
    dev_ = other.dev_;
    ino_ = other.ino_;
  }
  return *this;
}

void DeviceLock::release() {
  if (!held_) return;
  held_ = false;
  const os::Fd file(::openat(dir_.get(), lock_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) return;  // gone already: nothing of ours to remove
  struct stat st{};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  bool mine = false;
  if (content_written_) {
    // One byte more than ours tells a longer content apart.
    std::string found(content_.size() + 1, '\0');
    std::size_t got = 0;
    while (got < found.size()) {
      const ssize_t n = ::read(file.get(), found.data() + got, found.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    found.resize(got);
    mine = found == content_;
  } else {
    // Our write failed, so only the file's identity can tell.
    mine = st.st_dev == dev_ && st.st_ino == ino_;
  }
  // Another process may take the file over as stale between this test and the removal; it can
  // only do so once the file is 20 s old, and the window is a few system calls wide.
  if (mine) ::unlinkat(dir_.get(), lock_name, 0);
}

bool lock_file_is_stale(std::chrono::system_clock::time_point mtime, std::chrono::system_clock::time_point now) {
  if (mtime > now) return false;
  return now - mtime > stale_age;
}

std::expected<DeviceLock, LockError> DeviceLockAcquirer::acquire(const std::filesystem::path& dir,
                                                                 std::chrono::nanoseconds timeout,
                                                                 const WallClock& wall_clock) {
  // Made owner-only at once rather than opened up by the umask first.
  if (auto made = os::make_directories(dir, 0700); !made)
    return std::unexpected(io_error("cannot create the shared directory", os::system_error_text(made.error())));
  auto opened = open_shared_dir(dir, os::DirMode::OwnerOnly);
  if (!opened) return std::unexpected(io_error("cannot use the shared directory", opened.error()));
  os::Fd dir_fd = std::move(*opened);

  DeviceLock lock;
  lock.path_ = dir / lock_name;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    os::Fd file(::openat(dir_fd.get(), lock_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file) {
      struct stat st{};
      if (::fstat(file.get(), &st) == 0) {
        lock.dev_ = st.st_dev;
        lock.ino_ = st.st_ino;
      }
      // The pid line is what the shared format asks for; the token makes the file this holder's.
      lock.content_ = std::to_string(::getpid()) + "\n" + random_token() + "\n";
      lock.content_written_ = os::write_all(file.get(), lock.content_).has_value();
      file.reset();
      lock.dir_ = std::move(dir_fd);
      lock.held_ = true;
      return lock;
    }
    const int error = errno;
    if (error != EEXIST) return std::unexpected(io_error("cannot create the lock file", os::system_error_text(error)));

    struct stat st{};
    const bool stale =
        ::fstatat(dir_fd.get(), lock_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && lock_file_is_stale(mtime_of(st), wall_clock());
    if (stale) {
      if (::unlinkat(dir_fd.get(), lock_name, 0) == 0 || errno == ENOENT) continue;
      // A stale file that cannot be removed is waited on like a fresh one, so this still ends.
    }
    if (std::chrono::steady_clock::now() - start >= timeout) {
      return std::unexpected(LockError{LockError::Kind::Busy, {}});
    }
    std::this_thread::sleep_for(poll_pause);
  }
}

std::expected<DeviceLock, LockError> device_lock_acquire(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds timeout) {
  return DeviceLockAcquirer::acquire(dir, timeout, [] { return std::chrono::system_clock::now(); });
}

std::expected<DeviceLock, LockError> device_lock_acquire(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds timeout,
                                                         const WallClock& wall_clock) {
  return DeviceLockAcquirer::acquire(dir, timeout, wall_clock);
}

}  // namespace vumak::signin
