/*
 * Turns the arguments of one command call into typed C++ values, or into an error text that names
 * the key and the command. Each public reader reaches the payload through lookup: the required
 * ones by way of present, which makes a missing key an error, the optional ones more directly,
 * with a missing key giving an empty result. Type checks follow on the JSON that comes back. An
 * error is wrapped by invalid once, where it arises, and callers above pass it on unchanged.
 */
#include "vumak/shell/args.h"

#include <cfloat>
#include <cmath>

namespace vumak::shell {
namespace {

// With "a string" expected and the number 5 found, this gives "invalid type: expected a string,
// found a number".
std::string type_error(std::string_view expected, const Json& found) {
  std::string text = "invalid type: expected ";
  text.append(expected).append(", found ").append(json_kind(found));
  return text;
}

// A double as JSON writes it, keeping the fraction of a whole number ("1.0").
std::string float_text(double value) {
  std::string text = json_text(Json(value));
  // Text with a point or an exponent, such as 2.5, stays as it is. So does null, the library's
  // form for NaN and infinity, which would otherwise become "null.0".
  if (text.find_first_of(".eE") == std::string::npos && text != "null") text += ".0";
  return text;
}

constexpr std::string_view unsigned_expected = "an unsigned 64-bit integer";

// Bytes have no JSON form: a reader of values refuses them wherever they sit.
constexpr std::string_view bytes_found = "invalid type: expected a JSON value, found bytes";

// Searches depth first and stops at the first hit: an object whose member is the list [1, bytes]
// counts as holding bytes.
bool holds_bytes(const Json& value) {
  if (value.is_binary()) return true;
  // This must come before the loop: iterating over a JSON scalar yields the scalar itself, so the
  // recursion would never end.
  if (!value.is_structured()) return false;
  for (const Json& item : value)
    if (holds_bytes(item)) return true;
  return false;
}

}  // namespace

// The three number types share one name, so a message that must tell a negative or fractional
// number apart needs its own text, as in unsigned_of. The views point at literals and outlive the
// value.
std::string_view json_kind(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::binary:
      return "bytes";
    case Json::value_t::discarded:
      break;
  }
  return "nothing";
}

// For key "id" and command "open" the text starts with "invalid args `id` for command `open`: "
// and ends with the cause.
std::string Args::invalid(std::string_view key, std::string_view cause) const {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command_).append("`: ").append(cause);
  return text;
}

// Has three outcomes: an error, an empty optional for an absent key, or the value, which may be
// JSON null. Callers must test them in that order.
std::expected<std::optional<Json>, std::string> Args::lookup(std::string_view key) const {
  // Raw bytes have no keys to look up, so every keyed read of such a call fails here, optional
  // ones included.
  if (payload_.is_bytes()) {
    std::string cause = "command ";
    cause.append(command_)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return std::unexpected(invalid(key, cause));
  }
  auto found = payload_.member(key);
  if (!found) return std::unexpected(invalid(key, found.error()));
  return found;
}

// Only an absent key counts as missing. A JSON null is returned like any other value, and the
// caller decides whether to accept it.
std::expected<Json, std::string> Args::present(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::unexpected(found.error());
  // Tests the optional and not the JSON in it, so false, 0 and null all pass.
  if (!*found) {
    std::string cause = "command ";
    cause.append(command_).append(" missing required key ").append(key);
    return std::unexpected(invalid(key, cause));
  }
  return std::move(**found);
}

// Accepts any JSON, null included, except a value with bytes somewhere inside.
std::expected<Json, std::string> Args::required_value(std::string_view key) const {
  auto found = present(key);
  if (found && holds_bytes(*found)) return std::unexpected(invalid(key, bytes_found));
  return found;
}

std::expected<std::string, std::string> Args::required_text(std::string_view key) const {
  auto found = present(key);
  if (!found) return std::unexpected(found.error());
  Json& value = *found;
  if (!value.is_string()) return std::unexpected(invalid(key, type_error("a string", value)));
  // The JSON is a local copy, so its string can be moved out through the reference.
  return std::move(value.get_ref<std::string&>());
}

std::expected<std::uint64_t, std::string> Args::required_u64(std::string_view key) const {
  auto found = present(key);
  if (!found) return std::unexpected(found.error());
  if (found->is_null()) return std::unexpected(invalid(key, type_error(unsigned_expected, *found)));
  return unsigned_of(key, *found);
}

// Whole numbers are accepted and converted. Above 2^53 they may round: 9007199254740993 becomes
// 9007199254740992.
std::expected<double, std::string> Args::required_f64(std::string_view key) const {
  auto found = present(key);
  if (!found) return std::unexpected(found.error());
  if (!found->is_number()) return std::unexpected(invalid(key, type_error("a number", *found)));
  return found->get<double>();
}

// Going through required_value means that a list with bytes inside is reported with the bytes text
// here, while optional_bool reports it as a wrong type.
std::expected<bool, std::string> Args::required_bool(std::string_view key) const {
  auto found = required_value(key);
  if (!found) return std::unexpected(found.error());
  if (!found->is_boolean()) return std::unexpected(invalid(key, type_error("a boolean", *found)));
  return found->get<bool>();
}

std::expected<std::optional<bool>, std::string> Args::optional_bool(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::unexpected(found.error());
  // Missing and null both give an empty result, which callers can tell apart from an explicit
  // false.
  if (!*found || (*found)->is_null()) return std::nullopt;
  if (!(*found)->is_boolean())
    return std::unexpected(invalid(key, type_error("a boolean", **found)));
  return (*found)->get<bool>();
}

// Takes either binary JSON or a list of integers. An empty list gives empty bytes, not an error.
std::expected<std::vector<std::uint8_t>, std::string> Args::required_bytes(
    std::string_view key) const {
  auto found = present(key);
  if (!found) return std::unexpected(found.error());
  // The library's binary type derives from the byte vector, so the move takes the bytes and leaves
  // the subtype behind.
  if (found->is_binary()) return std::move(found->get_binary());
  std::vector<std::uint8_t> bytes;
  if (found->is_array()) {
    bytes.reserve(found->size());
    for (const Json& item : *found) {
      // An unfit item ends the loop early and leaves bytes shorter than the list, which the size
      // comparison below detects. [1, 300, 2] stops with one byte of three and is refused; 1.0 is
      // refused too, being stored as a float.
      if (!item.is_number_integer() || item < 0 || item > 255) break;
      bytes.push_back(item.get<std::uint8_t>());
    }
    if (bytes.size() == found->size()) return bytes;
  }
  return std::unexpected(invalid(key, "expected bytes or a list of whole numbers from 0 to 255"));
}

// An empty string is a value here; only a missing key or null gives an empty result.
std::expected<std::optional<std::string>, std::string> Args::optional_text(
    std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::unexpected(found.error());
  if (!*found || (*found)->is_null()) return std::nullopt;
  Json& value = **found;
  if (!value.is_string()) return std::unexpected(invalid(key, type_error("a string", value)));
  return std::move(value.get_ref<std::string&>());
}

std::expected<std::optional<double>, std::string> Args::optional_f64(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::unexpected(found.error());
  if (!*found || (*found)->is_null()) return std::nullopt;
  const Json& value = **found;
  if (!value.is_number()) return std::unexpected(invalid(key, type_error("a number", value)));
  return value.get<double>();
}

// The type check and the handling of missing and null come from optional_f64; this only narrows.
// 1e39 becomes FLT_MAX, and 0.1 becomes a neighbouring float.
std::expected<std::optional<float>, std::string> Args::optional_f32(std::string_view key) const {
  auto wide = optional_f64(key);
  if (!wide) return std::unexpected(wide.error());
  if (!*wide) return std::nullopt;
  // Beyond float's range the nearest value is its largest finite one (a plain conversion
  // would be undefined there).
  const double v = **wide;
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

std::expected<std::optional<std::uint64_t>, std::string> Args::optional_u64(
    std::string_view key) const {
  auto found = lookup(key);
  if (!found) return std::unexpected(found.error());
  if (!*found || (*found)->is_null()) return std::nullopt;
  // A failed conversion is an error and not an empty result: an optional argument may be left out,
  // but not be wrong.
  auto value = unsigned_of(key, **found);
  if (!value) return std::unexpected(value.error());
  return *value;
}

// Decides by how the JSON stores the number, not by its value alone: 5 passes, -1 is refused, and
// so is 5.0, although it is whole. Unsigned storage covers the full range up to 2^64 - 1.
std::expected<std::uint64_t, std::string> Args::unsigned_of(std::string_view key,
                                                            const Json& value) const {
  switch (value.type()) {
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>();
    // A signed value can still be non-negative, so the sign is tested before the cast; -1 would
    // otherwise wrap to 2^64 - 1.
    case Json::value_t::number_integer: {
      const auto n = value.get<std::int64_t>();
      if (n >= 0) return static_cast<std::uint64_t>(n);
      return std::unexpected(invalid(key, "invalid value: expected " +
                                              std::string(unsigned_expected) +
                                              ", found the integer " + std::to_string(n)));
    }
    case Json::value_t::number_float:
      return std::unexpected(
          invalid(key, "invalid value: expected " + std::string(unsigned_expected) +
                           ", found the floating-point number " + float_text(value.get<double>())));
    default:
      return std::unexpected(invalid(key, type_error(unsigned_expected, value)));
  }
}

// Unlike the typed optional readers, this hands back JSON null as a value, so the caller can tell
// null from a missing key.
std::expected<std::optional<Json>, std::string> Args::optional_value(std::string_view key) const {
  auto found = lookup(key);
  if (!found || !*found) return found;
  if (holds_bytes(**found)) return std::unexpected(invalid(key, bytes_found));
  return found;
}

}  // namespace vumak::shell
