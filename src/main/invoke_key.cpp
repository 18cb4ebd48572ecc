/*
 * Draws 16 bytes from the operating system's random source and writes them as text, each group of
 * four bytes becoming five base-85 digits.
 */
#include "invoke_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "vumak/os/error_text.h"

namespace vumak::app {
namespace {

constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

std::string z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return {};
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // The first byte is the most significant, whatever the machine's byte order.
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    std::array<char, 5> digits{};
    // Digits come out lowest first, so they are filled in from the right. Five are enough because
    // 85^5 exceeds 2^32; the bytes 0, 0, 0, 86 give "00011".
    for (int d = 4; d >= 0; --d) {
      digits[d] = z85_alphabet[value % 85];
      value /= 85;
    }
    out.append(digits.data(), digits.size());
  }
  return out;
}

std::expected<std::string, std::string> make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // May return fewer bytes than asked for, or be interrupted by a signal, so the loop goes on
    // from `filled`.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("cannot read random bytes: " + os::system_error_text(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return z85_encode(bytes);
}

}  // namespace vumak::app
