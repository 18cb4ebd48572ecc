/*
 * Takes a snapshot of four locale variables from the process environment.
 */
#include "locale_env.h"

#include <cstdlib>

#include "vumak/url/unicode.h"

namespace vumak::app {
namespace {

std::optional<std::string> text_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
  // Copied, because a later change to the environment may invalidate the pointer from getenv.
  return std::string(value);
}

}  // namespace

LocaleEnv locale_env_from_process() {
  return LocaleEnv{text_variable("LANGUAGE"), text_variable("LC_ALL"), text_variable("LC_MESSAGES"),
                   text_variable("LANG")};
}

}  // namespace vumak::app
