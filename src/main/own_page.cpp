#include "own_page.h"

#include "own_host.h"
#include "vumak/settings.h"
#include "vumak/url/url.h"

namespace vumak::app {

bool is_own_page(std::string_view window_label, const shell::PageDocument* document,
                 std::string_view panel_url) {
  // A sandboxed document is no page of any origin, whatever its address.
  if (document == nullptr || document->opaque || !document->url) return false;
  const auto panel = url::parse(panel_url);
  if (!panel) return false;
  return is_https_on_host_of(*document->url, *panel) && window_label == "main";
}

bool is_own_page(const Caller& caller) {
  return is_own_page(caller.window.label(), caller.document.get(), settings::panel_url);
}

}  // namespace vumak::app
