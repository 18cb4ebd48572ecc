// The own-page check: a call comes from the application's own page only when its window is
// `main` and the document that made it is an https page on the built-in start address's host
// whose origin is not opaque.
#pragma once

#include <string_view>

#include "args.h"
#include "vumak/shell/admission.h"

namespace vumak::app {

// `document` is the calling document, null when it is not known.
bool is_own_page(std::string_view window_label, const shell::PageDocument* document,
                 std::string_view panel_url);

// Against the built-in start address.
bool is_own_page(const Caller& caller);

}  // namespace vumak::app
