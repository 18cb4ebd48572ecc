#include "signed_out_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include "shared_dir.h"
#include "shared_record.h"
#include "vumak/os/fd.h"
#include "vumak/os/owned_dir.h"
#include "vumak/url/unicode.h"

namespace vumak::signin {
namespace {

constexpr const char* marker_name = "signed-out-at";

std::int64_t read_marker(int dir_fd) {
  // Non-blocking so that a FIFO in the marker's place cannot hang the reader.
  const os::Fd file(::openat(dir_fd, marker_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) return 0;
  struct stat st{};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  std::string text;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(file.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 0;
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return parse_signed_out_at(text).value_or(0);
}

}  // namespace

std::optional<std::int64_t> parse_signed_out_at(std::string_view text) {
  if (!text::is_valid_utf8(text)) return std::nullopt;
  text = text::trim_white_space(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Digits only: from_chars would take its own sign.
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > max + 1) return std::nullopt;
    return magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > max) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::int64_t next_signed_out_stamp(std::int64_t old, std::int64_t now) {
  if (old == std::numeric_limits<std::int64_t>::max()) return now;
  return std::max(now, old + 1);
}

std::int64_t read_signed_out_at(const std::filesystem::path& dir) {
  const auto dir_fd = open_shared_dir(dir, os::DirMode::Keep);
  if (!dir_fd) return 0;
  return read_marker(dir_fd->get());
}

void write_signed_out_at(const std::filesystem::path& dir) { write_signed_out_at(dir, now_millis()); }

void write_signed_out_at(const std::filesystem::path& dir, std::int64_t now) {
  [[maybe_unused]] auto made = os::make_directories(dir, 0777);  // a failure shows in the next step
  const auto dir_fd = open_shared_dir(dir, os::DirMode::Keep);
  if (!dir_fd) return;  // not ours to write into
  const std::int64_t stamp = next_signed_out_stamp(read_marker(dir_fd->get()), now);
  const os::Fd file(::openat(dir_fd->get(), marker_name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file) return;
  char buf[24];
  auto [end, _] = std::to_chars(buf, buf + sizeof buf - 1, stamp);
  *end++ = '\n';
  [[maybe_unused]] auto written =
      os::write_all(file.get(), std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

}  // namespace vumak::signin
