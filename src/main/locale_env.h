// The locale variables that the window title and the boot language read.
#pragma once

#include <optional>
#include <string>

namespace vumak::app {

// Each is nullopt when unset or not valid UTF-8.
struct LocaleEnv {
  std::optional<std::string> language = {};  // LANGUAGE
  std::optional<std::string> lc_all = {};
  std::optional<std::string> lc_messages = {};
  std::optional<std::string> lang = {};
};

LocaleEnv locale_env_from_process();

}  // namespace vumak::app
