#pragma once

#include <string>
#include <string_view>

namespace vumak::signin {

// Every UTF-8 byte except ASCII letters, digits and "-._~" as "%" and two upper-case hex digits.
std::string percent_encode(std::string_view text);

// The same-origin path (with query and fragment) that the hand-off page leads to: scheme and
// authority dropped, always beginning with exactly one "/".
std::string next_path(std::string_view address);

// The platform's hand-off page that turns `ticket` into a web session and then opens `next`.
std::string handoff_url(std::string_view ticket, std::string_view next);

}  // namespace vumak::signin
