// JSON values to and from JavaScriptCore values, converted directly (no text in between).
#pragma once

#include <jsc/jsc.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vumak/shell/channel.h"

namespace vumak::shell {

// The bounds of one call's arguments, here and in the channel script: what a page sends is
// read no further than these, whatever the value claims (an array's length, aliased members).
// Deeper nesting than the depth is refused (the engine carries cycles and aliases over).
inline constexpr int max_payload_depth = 128;
// Values visited, each element and member counted every time it is reached.
inline constexpr std::size_t max_payload_values = 65536;
// Text and bytes: strings, member names and byte payloads, with room for the update's chunks.
inline constexpr std::size_t max_payload_bytes = std::size_t{64} << 20;

// What one call may still read; every conversion of the call's values draws from it.
struct ValueBudget {
  std::size_t values = max_payload_values;
  std::size_t bytes = max_payload_bytes;
};

// The causes of a refused conversion, as the argument readers report them.
inline constexpr std::string_view threw_text = "reading the arguments threw: ";
std::string too_deep_text();
std::string too_many_values_text();
std::string too_many_bytes_text();

// The text of an exception that a read left in `from`'s context, which it then clears; nothing
// when the read did not throw.
std::optional<std::string> take_exception(JSCValue* from);

// Objects, arrays, strings, numbers, booleans and null, as JSON.stringify reads them:
// undefined members are left out, undefined array items become null, as do NaN and the
// infinities. Numbers that are whole and within +-2^53 become integers (unsigned from 0 up),
// all others doubles. An object whose one member is named `bytes_marker` (the channel script's
// form of a typed array or an ArrayBuffer) becomes binary, its member read as a string of
// code points 0-255.
std::expected<Json, std::string> json_from_js(JSCValue* value, ValueBudget& budget,
                                              std::string_view bytes_marker = {});
std::expected<Json, std::string> json_from_js(JSCValue* value);

// A new value in `context` (transfer full).
JSCValue* js_from_json(JSCContext* context, const Json& value);

// Bytes sent as a string of code points 0-255, one a byte; nothing when a code point is
// above 255.
std::expected<std::string, std::string> bytes_from_latin1(JSCValue* value);

}  // namespace vumak::shell
