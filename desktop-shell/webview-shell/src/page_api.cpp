#include "vumak/shell/page_api.h"

#include <cstddef>

namespace vumak::shell {
namespace generated {
extern const char page_api_js[];
extern const std::size_t page_api_js_size;
}  // namespace generated

std::string_view page_api_script() {
  return std::string_view(generated::page_api_js, generated::page_api_js_size);
}

}  // namespace vumak::shell
