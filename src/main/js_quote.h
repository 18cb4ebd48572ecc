// Q(x): a page-script string literal whose value is x.
#pragma once

#include <string>
#include <string_view>

namespace vumak::app {

// Double-quoted; backslash, double quote, tab, CR, LF and NUL as short escapes, other
// characters that are not printable as \u{hex}; everything else as itself. Invalid UTF-8
// is read with U+FFFD in place of the bad bytes.
std::string js_quote(std::string_view text);

}  // namespace vumak::app
