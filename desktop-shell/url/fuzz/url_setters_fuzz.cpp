// The URL API's setters, as they run the basic URL parser with a state override on a parsed
// URL. Input: a start URL, then lines of one setter byte followed by the new value. After each
// setter the URL serializes to ASCII that parses back to the same URL.
#include "vumak/fuzz/fuzz.h"
#include "vumak/url/url.h"

namespace {

using vumak::url::State;
using vumak::url::Url;

bool is_ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void strip_trailing_spaces_from_opaque_path(Url& url) {
  if (!url.has_opaque_path || url.fragment || url.query) return;
  std::string& path = url.path.front();
  while (!path.empty() && path.back() == ' ') path.pop_back();
}

void run(std::string_view value, Url& url, State state) {
  (void)vumak::url::parse_with_override(value, url, state);
}

// The search and hash setters: the empty value removes the component.
void set_query_or_fragment(Url& url, std::optional<std::string>& component, char lead, State state,
                           std::string_view value) {
  if (value.empty()) {
    component.reset();
    strip_trailing_spaces_from_opaque_path(url);
    return;
  }
  if (value.front() == lead) value.remove_prefix(1);
  component.emplace();
  run(value, url, state);
}

// The setters' own steps around the parser, in the order of the URL API.
void set(Url& url, std::uint8_t which, std::string_view value) {
  switch (which % 9) {
    case 0:
      run(std::string(value) + ":", url, State::SchemeStart);
      break;
    case 1:
      if (!url.cannot_have_credentials_or_port()) url.set_username(value);
      break;
    case 2:
      if (!url.cannot_have_credentials_or_port()) url.set_password(value);
      break;
    case 3:
      if (!url.has_opaque_path) run(value, url, State::Host);
      break;
    case 4:
      if (!url.has_opaque_path) run(value, url, State::Hostname);
      break;
    case 5:
      if (url.cannot_have_credentials_or_port()) break;
      if (value.empty()) {
        url.port.reset();
      } else {
        run(value, url, State::Port);
      }
      break;
    case 6:
      if (url.has_opaque_path) break;
      url.path.clear();
      run(value, url, State::PathStart);
      break;
    case 7:
      set_query_or_fragment(url, url.query, '?', State::Query, value);
      break;
    case 8:
      set_query_or_fragment(url, url.fragment, '#', State::Fragment, value);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = vumak::fuzz::pieces(vumak::fuzz::as_text(data, size), 5);
  auto url = vumak::url::parse(lines[0]);
  if (!url) return 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.empty()) continue;
    const std::uint8_t which = vumak::fuzz::take_byte(line);
    set(*url, which, line);
    const std::string href = url->href();
    VUMAK_FUZZ_CHECK(is_ascii(href));
    const auto again = vumak::url::parse(href);
    VUMAK_FUZZ_CHECK(again.has_value());
    VUMAK_FUZZ_CHECK(again->href() == href);
  }
  return 0;
}
