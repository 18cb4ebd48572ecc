// The basic URL parser on any bytes, alone and against a base of each kind. A URL that parses
// serializes to ASCII that parses back to the same URL with the same origin.
#include <array>

#include "vumak/fuzz/fuzz.h"
#include "vumak/url/url.h"

namespace {

using vumak::url::Url;

bool is_ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void check(std::string_view input, const Url* base) {
  const auto url = vumak::url::parse(input, base);
  if (!url) {
    VUMAK_FUZZ_CHECK(!vumak::url::describe(url.error()).empty());
    return;
  }
  const std::string href = url->href();
  VUMAK_FUZZ_CHECK(is_ascii(href));
  const auto again = vumak::url::parse(href);
  VUMAK_FUZZ_CHECK(again.has_value());
  VUMAK_FUZZ_CHECK(again->href() == href);
  VUMAK_FUZZ_CHECK(again->origin() == url->origin());
  // Every accessor reads the record it was given.
  const std::string pieces = url->protocol() + url->host_port() + url->hostname() +
                             url->port_string() + url->pathname() + url->search() + url->hash();
  VUMAK_FUZZ_CHECK(pieces.size() <= 2 * href.size() + 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::array<Url, 4> bases = [] {
    std::array<Url, 4> out;
    const char* texts[] = {"https://app.vumak.example/app/ostrel?standalone=1#top",
                           "file:///C:/dir/file", "sc://h/p/q", "mailto:x@y"};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = *vumak::url::parse(texts[i]);
    return out;
  }();
  const std::string_view input = vumak::fuzz::as_text(data, size);
  check(input, nullptr);
  for (const Url& base : bases) check(input, &base);
  return 0;
}
