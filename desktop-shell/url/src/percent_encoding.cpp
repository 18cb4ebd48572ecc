/*
 * Builds the percent-encode sets at compile time and encodes or decodes whole strings. Each set
 * after kC0Control extends an earlier one through with(), so a character added to kQuery also
 * reaches kPath, kUserinfo and the others built on it. percent_encode looks up a table and applies
 * it byte by byte; percent_decode needs no table.
 */
#include "percent_encoding.h"

#include "url_utf8.h"

namespace vumak::url {
namespace detail {
namespace {

// b >> 6 picks the word and b & 63 the bit: '?' is 0x3F, so word 0, bit 63; '`' is 0x60, so word
// 1, bit 32. `extra` must be ASCII, as 0x80 would already index a third word.
constexpr EncodeTable with(EncodeTable table, std::string_view extra) {
  for (const char ch : extra) {
    const auto b = static_cast<unsigned char>(ch);
    table.bits[b >> 6] |= std::uint64_t{1} << (b & 63);
  }
  return table;
}

constexpr EncodeTable make_c0_control() {
  EncodeTable table;
  table.bits[0] = 0xFFFFFFFFu;  // U+0000 to U+001F; U+007F and above are implied
  return table;
}

constexpr EncodeTable kC0Control = make_c0_control();
constexpr EncodeTable kFragment = with(kC0Control, " \"<>`");
constexpr EncodeTable kQuery = with(kC0Control, " \"#<>");
constexpr EncodeTable kSpecialQuery = with(kQuery, "'");
constexpr EncodeTable kPath = with(kQuery, "?^`{}");
constexpr EncodeTable kUserinfo = with(kPath, "/:;=@[\\]|");
constexpr EncodeTable kComponent = with(kUserinfo, "$%&+,");
constexpr EncodeTable kFormUrlencoded = with(kComponent, "!'()~");

}  // namespace

const EncodeTable& encode_table(EncodeSet set) {
  switch (set) {
    case EncodeSet::C0Control:
      return kC0Control;
    case EncodeSet::Fragment:
      return kFragment;
    case EncodeSet::Query:
      return kQuery;
    case EncodeSet::SpecialQuery:
      return kSpecialQuery;
    case EncodeSet::Path:
      return kPath;
    case EncodeSet::Userinfo:
      return kUserinfo;
    case EncodeSet::Component:
      return kComponent;
    case EncodeSet::FormUrlencoded:
      return kFormUrlencoded;
  }
  return kC0Control;
}

}  // namespace detail

std::string percent_encode(std::string_view input, EncodeSet set, bool space_as_plus) {
  std::string replaced;
  if (!detail::is_valid_utf8(input)) {
    replaced = detail::replace_invalid_utf8(input);
    input = replaced;
  }
  const detail::EncodeTable& table = detail::encode_table(set);
  std::string out;
  out.reserve(input.size());
  for (const char ch : input) {
    // Tested before the table, because a set that holds the space would turn it into "%20".
    if (space_as_plus && ch == ' ') {
      out.push_back('+');
    } else {
      detail::append_encoded(out, static_cast<unsigned char>(ch), table);
    }
  }
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char ch = input[i];
    // A '%' without two hex digits after it is copied as it stands: "%4" and "%zz" stay unchanged,
    // while "%41" gives "A". Decoded bytes are not checked, so the result may be invalid UTF-8.
    if (ch == '%' && i + 2 < input.size() && detail::is_ascii_hex_digit(input[i + 1]) &&
        detail::is_ascii_hex_digit(input[i + 2])) {
      out.push_back(static_cast<char>(detail::hex_value(input[i + 1]) * 16 +
                                      detail::hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace vumak::url
