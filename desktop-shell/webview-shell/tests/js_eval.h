// Runs a script in a bare JavaScript context for the tests: its value as text, or "thrown: " +
// the exception's message.
#pragma once

#include <jsc/jsc.h>

#include <string>

#include "vumak/shell/gobject.h"

namespace vumak::shell {

inline std::string eval_js(JSCContext* context, const char* source) {
  auto value = adopt(jsc_context_evaluate(context, source, -1));
  if (auto* thrown = jsc_context_get_exception(context)) {
    const std::string text = std::string("thrown: ") + jsc_exception_get_message(thrown);
    jsc_context_clear_exception(context);
    return text;
  }
  char* text = jsc_value_to_string(value.get());
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

}  // namespace vumak::shell
