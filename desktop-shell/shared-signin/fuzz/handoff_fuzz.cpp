// The hand-off address: percent_encode, next_path and handoff_url on any text. Input: a ticket
// line, then the address. The encoding is unreserved characters and escapes only and decodes to
// its input; the next path, as a browser follows it from the platform's origin, stays there; the
// hand-off address carries both values whole.
#include "handoff_url.h"
#include "vumak/fuzz/fuzz.h"
#include "vumak/settings.h"
#include "vumak/url/url.h"

namespace {

bool unreserved_or_escape(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '%';
}

void check_encoding(std::string_view text) {
  const std::string encoded = vumak::signin::percent_encode(text);
  for (const char c : encoded) VUMAK_FUZZ_CHECK(unreserved_or_escape(c));
  VUMAK_FUZZ_CHECK(vumak::url::percent_decode(encoded) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto origin = vumak::url::parse(vumak::settings::platform_origin);
  const auto lines = vumak::fuzz::pieces(vumak::fuzz::as_text(data, size), 2);
  const std::string_view ticket = lines[0];
  const std::string_view address = lines[1];
  check_encoding(ticket);
  check_encoding(address);

  const std::string next = vumak::signin::next_path(address);
  VUMAK_FUZZ_CHECK(next.starts_with("/") && !next.starts_with("//"));
  const auto followed = vumak::url::parse(next, &*origin);
  VUMAK_FUZZ_CHECK(followed.has_value());
  VUMAK_FUZZ_CHECK(followed->origin() == origin->origin());

  const auto handoff = vumak::url::parse(vumak::signin::handoff_url(ticket, next));
  VUMAK_FUZZ_CHECK(handoff.has_value());
  VUMAK_FUZZ_CHECK(handoff->origin() == origin->origin());
  VUMAK_FUZZ_CHECK(handoff->pathname() == "/api/sso/session" && !handoff->fragment);
  const std::string query = handoff->query.value_or("");
  const auto amp = query.find('&');
  VUMAK_FUZZ_CHECK(query.starts_with("ticket=") && amp != std::string::npos);
  VUMAK_FUZZ_CHECK(query.compare(amp, 6, "&next=") == 0);
  VUMAK_FUZZ_CHECK(vumak::url::percent_decode(query.substr(7, amp - 7)) == ticket);
  VUMAK_FUZZ_CHECK(vumak::url::percent_decode(query.substr(amp + 6)) == next);
  return 0;
}
