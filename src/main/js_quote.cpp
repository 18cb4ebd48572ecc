/*
 * Writes a text as a double-quoted script literal: the input is first made valid UTF-8, then
 * walked one code point at a time, each being copied or escaped.
 */
#include "js_quote.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>

#include "vumak/url/unicode.h"

namespace vumak::app {
namespace {

bool is_printable(UChar32 cp) {
  if (cp == ' ') return true;
  switch (u_charType(cp)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string js_quote(std::string_view raw) {
  const std::string valid = text::to_valid_utf8(raw);
  std::string out = "\"";
  out.reserve(valid.size() + 2);
  const auto length = static_cast<int32_t>(valid.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 cp = 0;
    // Moves `i` past the whole code point, so `start` to `i` are its bytes.
    U8_NEXT(valid.data(), i, length, cp);
    switch (cp) {
      case '\\':
        out += "\\\\";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case 0:
        out += "\\0";
        continue;
      default:
        break;
    }
    if (is_printable(cp)) {
      out.append(valid, start, i - start);
    } else {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(cp));
      out += escape;
    }
  }
  out += '"';
  return out;
}

}  // namespace vumak::app
