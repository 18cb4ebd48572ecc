#include "signin_switch.h"

#include <cstdlib>
#include <string_view>

#include "vumak/url/unicode.h"

namespace vumak::signin {

bool shared_signin_enabled_by(const char* value) {
  if (value == nullptr) return true;
  const std::string_view text(value);
  // A value that is no text cannot be the one that turns it off.
  if (!text::is_valid_utf8(text)) return true;
  return text::trim_white_space(text) != "0";
}

bool shared_signin_enabled() {
  return shared_signin_enabled_by(std::getenv("VUMAK_SHARED_SIGNIN"));
}

}  // namespace vumak::signin
