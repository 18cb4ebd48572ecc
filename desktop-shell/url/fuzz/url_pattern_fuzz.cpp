// URL Pattern: compiling a constructor string (with or without a base URL, with or without
// ignoreCase), then matching an input URL. Input: a flag byte, then the lines pattern, base URL
// and input. Matching a string and matching the URL parsed from it give the same result.
#include "vumak/fuzz/fuzz.h"
#include "vumak/url/url_pattern.h"

namespace {

using vumak::url::UrlPattern;
using vumak::url::UrlPatternResult;

bool same(const std::optional<UrlPatternResult>& a, const std::optional<UrlPatternResult>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->protocol == b->protocol && a->username == b->username && a->password == b->password &&
         a->hostname == b->hostname && a->port == b->port && a->pathname == b->pathname &&
         a->search == b->search && a->hash == b->hash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = vumak::fuzz::as_text(data, size);
  const std::uint8_t flags = vumak::fuzz::take_byte(input);
  const auto lines = vumak::fuzz::pieces(input, 3);
  const std::optional<std::string_view> base =
      flags & 1 ? std::optional<std::string_view>(lines[1]) : std::nullopt;
  const auto pattern = UrlPattern::create(lines[0], base, {.ignore_case = (flags & 2) != 0});
  if (!pattern) {
    VUMAK_FUZZ_CHECK(!pattern.error().empty());
    return 0;
  }
  // A compiled pattern writes each component back as a pattern that compiles again.
  const auto again = UrlPattern::create(vumak::url::UrlPatternInit{
      .protocol = pattern->protocol(),
      .username = pattern->username(),
      .password = pattern->password(),
      .hostname = pattern->hostname(),
      .port = pattern->port(),
      .pathname = pattern->pathname(),
      .search = pattern->search(),
      .hash = pattern->hash(),
  });
  VUMAK_FUZZ_CHECK(again.has_value());

  const std::string_view subject = lines[2];
  const auto by_text = pattern->exec(subject);
  VUMAK_FUZZ_CHECK(by_text.has_value() == pattern->test(subject));
  if (const auto url = vumak::url::parse(subject)) {
    VUMAK_FUZZ_CHECK(same(pattern->exec(*url), by_text));
    VUMAK_FUZZ_CHECK(pattern->test(*url) == by_text.has_value());
  } else {
    VUMAK_FUZZ_CHECK(!by_text);
  }
  return 0;
}
