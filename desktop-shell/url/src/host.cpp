/*
 * Turns the host text of a URL into its serialized form, and parses and serializes the IPv4 and
 * IPv6 addresses that can stand there. parse_host picks one of three routes: a bracketed IPv6
 * literal, an opaque host that is only checked and escaped, or a domain that is decoded, mapped to
 * ASCII and then tested for being an IPv4 address. Addresses go through a numeric form and back to
 * text, so different spellings of one address give the same host. Failures come back as ParseError
 * values, and no state is kept between calls.
 */
#include "host.h"

#include <optional>

#include "idna.h"
#include "percent_encoding.h"
#include "url_utf8.h"

namespace vumak::url::detail {
namespace {

// Lies outside 0 to 255, so no input byte, NUL included, can be mistaken for the end.
constexpr int kEof = -1;

constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

// Values past 2^32 are all out of range, so larger ones are clamped to keep the arithmetic safe.
constexpr std::uint64_t kIpv4Clamp = std::uint64_t{1} << 40;

struct Ipv4Number {
  std::uint64_t value = 0;
  bool validation_error = false;
};

// The IPv4 number parser.
std::optional<Ipv4Number> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  bool validation_error = false;
  unsigned radix = 10;
  // The prefix picks the radix: "0x10" is 16, "010" is 8 and "10" is 10. The size test keeps a
  // lone "0" decimal.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    validation_error = true;
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    validation_error = true;
    input.remove_prefix(1);
    radix = 8;
  }
  // Only a bare "0x" or "0X" gets here, since an empty input has already been refused and the
  // octal branch leaves at least one character. It counts as zero.
  if (input.empty()) return Ipv4Number{0, true};
  std::uint64_t output = 0;
  for (const char ch : input) {
    unsigned digit = 0;
    if (ch >= '0' && ch <= '9') {
      digit = static_cast<unsigned>(ch - '0');
    } else if (ch >= 'a' && ch <= 'f') {
      digit = static_cast<unsigned>(ch - 'a' + 10);
    } else if (ch >= 'A' && ch <= 'F') {
      digit = static_cast<unsigned>(ch - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Letters are mapped as hex digits whatever the radix, so this test is what refuses "1a" in
    // decimal and "08" in octal.
    if (digit >= radix) return std::nullopt;
    output = output * radix + digit;
    if (output > kIpv4Clamp) output = kIpv4Clamp;
  }
  return Ipv4Number{output, validation_error};
}

// Strictly splits `input` on '.' into `parts`, dropping a trailing empty part when it is not the
// only one. Gives the number of parts, counting on past the capacity of `parts`.
template <std::size_t N>
std::size_t split_on_dots(std::string_view input, std::array<std::string_view, N>& parts) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const bool last = dot == std::string_view::npos;
    const std::string_view part = input.substr(start, last ? std::string_view::npos : dot - start);
    // "1.2." gives two parts, while "1..2" keeps its empty middle part, which the number parser
    // then refuses. An empty input still gives one empty part, so the count is never zero.
    if (last && part.empty() && count > 0) break;
    if (count < N) parts[count] = part;
    ++count;
    if (last) break;
    start = dot + 1;
  }
  return count;
}

// The opaque-host parser.
std::expected<std::string, ParseError> parse_opaque_host(std::string_view input) {
  // The raw bytes are checked before escaping, so a forbidden character fails the host instead of
  // being encoded away.
  for (const char ch : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(ch))) {
      return std::unexpected(ParseError::HostInvalidCodePoint);
    }
  }
  std::string out;
  out.reserve(input.size());
  append_encoded(out, input, encode_table(EncodeSet::C0Control));
  return out;
}

}  // namespace

// Brackets are tested before `is_opaque`, so IPv6 literals are parsed the same way for both kinds
// of host.
std::expected<std::string, ParseError> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected(ParseError::Ipv6Unclosed);
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(address.error());
    std::string out = "[";
    out += serialize_ipv6(*address);
    out += ']';
    return out;
  }
  if (is_opaque) return parse_opaque_host(input);
  // Declared outside the block below because `domain` may end up viewing it.
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    if (!is_valid_utf8(decoded)) decoded = replace_invalid_utf8(decoded);
    domain = decoded;
  }
  auto ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return ascii_domain;
  if (ends_in_a_number(*ascii_domain)) {
    auto address = parse_ipv4(*ascii_domain);
    if (!address) return std::unexpected(address.error());
    return serialize_ipv4(*address);
  }
  return ascii_domain;
}

bool ends_in_a_number(std::string_view input) {
  if (input.empty()) return false;
  std::string_view last = input;
  const std::size_t dot = input.rfind('.');
  if (dot != std::string_view::npos) {
    last = input.substr(dot + 1);
    if (last.empty()) {
      // A trailing dot: the part before it counts.
      const std::string_view rest = input.substr(0, dot);
      const std::size_t previous = rest.rfind('.');
      last = previous == std::string_view::npos ? rest : rest.substr(previous + 1);
    }
  }
  if (last.empty()) return false;
  bool all_digits = true;
  for (const char ch : last) all_digits = all_digits && is_ascii_digit(ch);
  // Digits alone decide, even if they are no valid number: "1.09" is sent to parse_ipv4, which
  // refuses "09" as octal, and so is not accepted as a domain.
  if (all_digits) return true;
  return parse_ipv4_number(last).has_value();
}

std::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view input) {
  std::array<std::string_view, 4> parts;
  const std::size_t n = split_on_dots(input, parts);
  // Must come before the loop, because the count can exceed the four parts that were stored.
  if (n > 4) return std::unexpected(ParseError::Ipv4TooManyParts);
  std::array<std::uint64_t, 4> numbers{};
  for (std::size_t i = 0; i < n; ++i) {
    const auto result = parse_ipv4_number(parts[i]);
    if (!result) return std::unexpected(ParseError::Ipv4NonNumericPart);
    numbers[i] = result->value;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (numbers[i] > 255) return std::unexpected(ParseError::Ipv4OutOfRangePart);
  }
  // The last part fills all the bytes the earlier ones leave: below 2^32 when it stands alone,
  // below 65536 as the third of three, below 256 as the fourth.
  if (numbers[n - 1] >= (std::uint64_t{1} << (8 * (5 - n)))) {
    return std::unexpected(ParseError::Ipv4OutOfRangePart);
  }
  std::uint64_t ipv4 = numbers[n - 1];
  // For "1.2.3" the sum is 3 + (1 << 24) + (2 << 16), which is 1.2.0.3.
  for (std::size_t counter = 0; counter + 1 < n; ++counter) {
    ipv4 += numbers[counter] << (8 * (3 - counter));
  }
  return static_cast<std::uint32_t>(ipv4);
}

// Pieces are written from the left as they are read, and `compress` remembers the index just after
// "::". The pieces behind it are moved to the right end once the input is used up.
std::expected<Ipv6Address, ParseError> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t pointer = 0;
  const auto c = [&]() -> int {
    return pointer < input.size() ? static_cast<unsigned char>(input[pointer]) : kEof;
  };
  const auto remaining_starts_with = [&](char ch) {
    return pointer + 1 < input.size() && input[pointer + 1] == ch;
  };

  if (c() == ':') {
    if (!remaining_starts_with(':')) return std::unexpected(ParseError::Ipv6InvalidCompression);
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (c() != kEof) {
    // Guards the writes to `address` below, since `piece_index` can reach 8 both after a full
    // piece and after "::".
    if (piece_index == 8) return std::unexpected(ParseError::Ipv6TooManyPieces);
    if (c() == ':') {
      if (compress != -1) return std::unexpected(ParseError::Ipv6MultipleCompression);
      ++pointer;
      // "::" takes up one piece itself, so it stands for at least one zero piece.
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && is_ascii_hex_digit(c())) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(c()));
      ++pointer;
      ++length;
    }
    if (c() == '.') {
      if (length == 0) return std::unexpected(ParseError::Ipv4InIpv6InvalidCodePoint);
      // The digits just read as hex belong to a decimal IPv4 part, so they are read again from
      // their start and `value` is dropped.
      pointer -= length;
      // The IPv4 tail needs two pieces, so it can start at index 6 at the latest.
      if (piece_index > 6) return std::unexpected(ParseError::Ipv4InIpv6TooManyPieces);
      int numbers_seen = 0;
      while (c() != kEof) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::unexpected(ParseError::Ipv4InIpv6InvalidCodePoint);
          }
        }
        if (!is_ascii_digit(c())) return std::unexpected(ParseError::Ipv4InIpv6InvalidCodePoint);
        while (is_ascii_digit(c())) {
          const int number = c() - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A leading zero is refused here, so "01" fails while a single "0" passes.
            return std::unexpected(ParseError::Ipv4InIpv6InvalidCodePoint);
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::unexpected(ParseError::Ipv4InIpv6OutOfRangePart);
          ++pointer;
        }
        // Two decimal parts share one piece: 192 and then 168 give 192 * 256 + 168, or 0xC0A8.
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::unexpected(ParseError::Ipv4InIpv6TooFewParts);
      break;
    } else if (c() == ':') {
      ++pointer;
      // A single colon may not end the address. In "1::" the second colon is still ahead here, and
      // the next round takes it as the compression.
      if (c() == kEof) return std::unexpected(ParseError::Ipv6InvalidCodePoint);
    } else if (c() != kEof) {
      return std::unexpected(ParseError::Ipv6InvalidCodePoint);
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    // In "1::2" the 2 is stored at index 2 with `compress` 2 and `piece_index` 3, so one swap
    // moves it to index 7 and leaves zeros between. Going from the right keeps the order of
    // several pieces.
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::unexpected(ParseError::Ipv6TooFewPieces);
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  out.reserve(15);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

namespace {

// Finds the IPv6 address compressed piece index: the first longest run of two or more zeros.
int compressed_piece_index(const Ipv6Address& address) {
  int longest_index = -1;
  // Starting at 1 with a strict comparison leaves a lone zero uncompressed and lets the first of
  // two equal runs win.
  int longest_size = 1;
  int found_index = -1;
  int found_size = 0;
  for (int i = 0; i < 8; ++i) {
    if (address[i] != 0) {
      if (found_size > longest_size) {
        longest_index = found_index;
        longest_size = found_size;
      }
      found_index = -1;
      found_size = 0;
    } else {
      if (found_index == -1) found_index = i;
      ++found_size;
    }
  }
  // A run that reaches the last piece is not closed inside the loop, so it is compared here.
  if (found_size > longest_size) return found_index;
  return longest_index;
}

}  // namespace

std::string serialize_ipv6(const Ipv6Address& address) {
  std::string out;
  out.reserve(39);
  const int compress = compressed_piece_index(address);
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // A piece before the run has already written its own colon, so one more completes "::"; at
      // index 0 both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    constexpr char kHex[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (address[i] >> shift) & 0xF;
      // Leading zeros are dropped but the last digit is always written: 0x00a0 gives "a0" and 0
      // gives "0".
      if (digit != 0 || started || shift == 0) {
        out += kHex[digit];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out;
}

}  // namespace vumak::url::detail
