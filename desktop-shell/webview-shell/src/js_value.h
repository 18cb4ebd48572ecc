// JSON values to and from JavaScriptCore values, converted directly (no text in between).
#pragma once

#include <jsc/jsc.h>

#include <expected>
#include <string>

#include "vumak/shell/channel.h"

namespace vumak::shell {

// Deeper nesting than this is refused (the structured clone also carries cycles).
inline constexpr int max_payload_depth = 128;

// Objects, arrays, strings, numbers, booleans and null, as JSON.stringify reads them:
// undefined members are left out, undefined array items become null, as do NaN and the
// infinities. Numbers that are whole and within +-2^53 become integers (unsigned from 0 up),
// all others doubles.
std::expected<Json, std::string> json_from_js(JSCValue* value);

// A new value in `context` (transfer full).
JSCValue* js_from_json(JSCContext* context, const Json& value);

// Bytes sent as a string of code points 0-255, one a byte; nothing when a code point is
// above 255.
std::expected<std::string, std::string> bytes_from_latin1(JSCValue* value);

}  // namespace vumak::shell
