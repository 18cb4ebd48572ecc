#include "shared_record.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "signin_context.h"
#include "vault.h"

namespace vumak::signin {
namespace {

constexpr bool ascii_alnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        if (c < 0x20) {
          out.append("\\u00");
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

template <typename Int>
void append_integer(std::string& out, Int value) {
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

// A SAX reader that sees exactly what the shared format allows: duplicate names, exact JSON
// types and number ranges are visible here, unlike in a DOM.
class RecordReader {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  bool number_integer(number_integer_t n) { return integer(n < 0, static_cast<std::uint64_t>(n), n); }
  bool number_unsigned(number_unsigned_t n) { return integer(false, n, 0); }
  bool number_float(number_float_t, const string_t&) { return scalar(); }
  bool binary(binary_t&) { return scalar(); }
  bool string(string_t& s) {
    if (depth_ != 1) return scalar();
    const Field f = take_field();
    if (f == Field::Skip) return true;
    if (f == Field::UserId) {
      record_.user_id = std::move(s);
      return true;
    }
    if (f == Field::RefreshToken) {
      record_.refresh_token = std::move(s);
      return true;
    }
    return false;
  }

  bool start_object(std::size_t) { return start(Shape::Object); }
  bool start_array(std::size_t) { return start(Shape::Array); }
  bool end_object() { return end(); }
  bool end_array() { return end(); }

  bool key(string_t& name) {
    if (depth_ != 1) return true;
    if (name == "v") return expect(Field::V);
    if (name == "user_id") return expect(Field::UserId);
    if (name == "refresh_token") return expect(Field::RefreshToken);
    if (name == "updated_at") return expect(Field::UpdatedAt);
    pending_ = Field::Skip;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  // The record once the whole text was read with no fault.
  std::optional<SharedRecord> result() const {
    if (!complete_) return std::nullopt;
    const unsigned required = bit(Field::V) | bit(Field::UserId) | bit(Field::RefreshToken);
    if ((seen_ & required) != required) return std::nullopt;
    return record_;
  }

 private:
  enum class Shape { None, Object, Array };
  enum class Field { None, V, UserId, RefreshToken, UpdatedAt, Skip };

  static constexpr unsigned bit(Field f) { return 1u << static_cast<unsigned>(f); }

  bool expect(Field f) {
    if (seen_ & bit(f)) return false;  // a name given twice
    seen_ |= bit(f);
    pending_ = f;
    return true;
  }

  // The field that the value now at depth 1 fills: the pending name's in an object, the next
  // position in an array (a fifth element fails).
  Field take_field() {
    if (shape_ == Shape::Object) return std::exchange(pending_, Field::None);
    static constexpr Field order[] = {Field::V, Field::UserId, Field::RefreshToken, Field::UpdatedAt};
    if (index_ >= 4) return Field::None;
    const Field f = order[index_++];
    seen_ |= bit(f);
    return f;
  }

  // A value of a type that none of the four fields takes.
  bool scalar() {
    if (depth_ == 0) return false;  // a bare scalar is no record
    if (depth_ > 1) return true;
    return take_field() == Field::Skip;
  }

  bool integer(bool negative, std::uint64_t magnitude, std::int64_t signed_value) {
    if (depth_ != 1) return scalar();
    const Field f = take_field();
    if (f == Field::Skip) return true;
    if (f == Field::V) {
      if (negative || magnitude > 255) return false;
      record_.v = static_cast<std::uint8_t>(magnitude);
      return true;
    }
    if (f == Field::UpdatedAt) {
      if (negative) {
        record_.updated_at = signed_value;
        return true;
      }
      if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
      record_.updated_at = static_cast<std::int64_t>(magnitude);
      return true;
    }
    return false;
  }

  bool start(Shape shape) {
    if (depth_ == 0) {
      shape_ = shape;
      depth_ = 1;
      return true;
    }
    if (depth_ == 1 && take_field() != Field::Skip) return false;  // no field holds a container
    ++depth_;
    return true;
  }

  bool end() {
    if (--depth_ == 0) {
      if (shape_ == Shape::Array && index_ < 3) return false;
      complete_ = true;
    }
    return true;
  }

  Shape shape_ = Shape::None;
  Field pending_ = Field::None;
  int depth_ = 0;
  unsigned index_ = 0;
  unsigned seen_ = 0;
  bool complete_ = false;
  SharedRecord record_{.v = 0, .user_id = {}, .refresh_token = {}, .updated_at = 0};
};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the JSON number at the start of `s`, or 0 when it does not begin with one.
std::size_t json_number_length(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    return i > from;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return 0;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return 0;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return 0;
  }
  return i;
}

bool beyond_double(std::string_view number) {
  static const locale_t c_numbers = ::newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  const std::string text(number);
  return std::isinf(::strtod_l(text.c_str(), nullptr, c_numbers));
}

// The code unit of the \u escape at the start of `s`, if `s` begins with one.
std::optional<unsigned> unicode_escape(std::string_view s) {
  if (s.size() < 6 || s[0] != '\\' || s[1] != 'u') return std::nullopt;
  unsigned unit = 0;
  const auto [end, ec] = std::from_chars(s.data() + 2, s.data() + 6, unit, 16);
  if (ec != std::errc{} || end != s.data() + 6) return std::nullopt;
  return unit;
}

constexpr bool high_surrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool low_surrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The JSON reader refuses two things that are valid JSON: a number beyond the range of a
// double, and a \u escape of a lone surrogate. Each is written as a value of the same kind that
// it takes (0.0, \ufffd), so that a member holding one is skipped, or is as wrong for a field as
// before. Nothing when the text holds neither.
std::optional<std::string> readable_json(std::string_view text) {
  std::string out;
  bool changed = false;
  std::size_t copied = 0;  // text before this offset is in `out` or replaced
  auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
    out.append(text.substr(copied, at - copied));
    out.append(with);
    copied = at + length;
    changed = true;
  };
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (in_string) {
      if (c == '"') {
        in_string = false;
        ++i;
      } else if (c != '\\') {
        ++i;
      } else if (const auto unit = unicode_escape(text.substr(i))) {
        const auto next = unicode_escape(text.substr(i + 6));
        if (high_surrogate(*unit) && next && low_surrogate(*next)) {
          i += 12;
        } else {
          if (high_surrogate(*unit) || low_surrogate(*unit)) replace(i, 6, "\\ufffd");
          i += 6;
        }
      } else {
        i += 2;  // any other escape; a bad one stays for the reader to refuse
      }
    } else if (c == '"') {
      in_string = true;
      ++i;
    } else if (const std::size_t length = json_number_length(text.substr(i)); length != 0) {
      if (beyond_double(text.substr(i, length))) replace(i, length, "0.0");
      i += length;
    } else {
      ++i;
    }
  }
  if (!changed) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

}  // namespace

bool token_chars_valid(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ascii_alnum(c)) continue;
    switch (c) {
      case '+': case '-': case '.': case '/': case '=': case '_': case '~': continue;
      default: return false;
    }
  }
  return true;
}

bool user_id_valid(std::string_view user_id) {
  if (user_id.empty() || user_id.size() > 64) return false;
  for (const char ch : user_id) {
    const auto c = static_cast<unsigned char>(ch);
    if (!ascii_alnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

namespace {
bool refresh_token_valid(std::string_view token) {
  return token.size() >= 16 && token.size() <= 4096 && token_chars_valid(token);
}
}  // namespace

bool shared_record_valid(const SharedRecord& record) {
  return record.v == 1 && user_id_valid(record.user_id) && refresh_token_valid(record.refresh_token);
}

std::optional<SharedRecord> shared_record_new(std::string_view user_id, std::string_view refresh_token) {
  if (!user_id_valid(user_id) || !refresh_token_valid(refresh_token)) return std::nullopt;
  return SharedRecord{.v = 1,
                      .user_id = std::string(user_id),
                      .refresh_token = std::string(refresh_token),
                      .updated_at = now_millis()};
}

std::string shared_record_to_json(const SharedRecord& record) {
  std::string out;
  out.reserve(128);
  out.append("{\"v\":");
  append_integer(out, static_cast<unsigned>(record.v));
  out.append(",\"user_id\":");
  append_json_string(out, record.user_id);
  out.append(",\"refresh_token\":");
  append_json_string(out, record.refresh_token);
  out.append(",\"updated_at\":");
  append_integer(out, record.updated_at);
  out.push_back('}');
  return out;
}

std::optional<SharedRecord> read_shared_record_text(std::string_view text) {
  // The JSON reader would skip a byte-order mark, which is not JSON white space.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  const std::optional<std::string> rewritten = readable_json(text);
  RecordReader reader;
  try {
    if (!nlohmann::json::sax_parse(rewritten ? std::string_view(*rewritten) : text, &reader))
      return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  std::optional<SharedRecord> record = reader.result();
  if (!record || !shared_record_valid(*record)) return std::nullopt;
  return record;
}

std::expected<std::optional<SharedRecord>, std::string> load_shared_record(const SharedSignin& signin) {
  auto secret = vault_read(signin.target);
  if (!secret) return std::unexpected(std::move(secret.error()));
  if (!*secret) return std::optional<SharedRecord>{};
  return read_shared_record_text(**secret);
}

std::int64_t now_millis() {
  timespec ts{};
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace vumak::signin
