// WHATWG URL: the URL record, the basic URL parser and the serializers.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumak::url {

// The failures of the basic URL parser (the validation errors that end parsing).
enum class ParseError : std::uint8_t {
  MissingSchemeNonRelativeUrl,
  InvalidScheme,  // a state override could not set the scheme
  HostMissing,
  HostInvalidCodePoint,
  DomainInvalidCodePoint,
  DomainToAscii,
  Ipv4TooManyParts,
  Ipv4NonNumericPart,
  Ipv4OutOfRangePart,
  Ipv6Unclosed,
  Ipv6InvalidCompression,
  Ipv6TooManyPieces,
  Ipv6MultipleCompression,
  Ipv6InvalidCodePoint,
  Ipv6TooFewPieces,
  Ipv4InIpv6TooManyPieces,
  Ipv4InIpv6InvalidCodePoint,
  Ipv4InIpv6OutOfRangePart,
  Ipv4InIpv6TooFewParts,
  PortOutOfRange,
  PortInvalid,
  Unchanged,  // a state override returned without changing the URL
};

// A short English description, for error messages.
std::string_view describe(ParseError error);

// The parser's states, in the order the standard lists them; used for state overrides.
enum class State : std::uint8_t {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Hostname,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// A URL record. Texts are UTF-8 and already percent-encoded as the parser leaves them.
struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialized host: "[...]" for IPv6, "" for the empty host
  std::optional<std::uint16_t> port;
  bool has_opaque_path = false;
  std::vector<std::string> path;  // segments; with an opaque path, exactly one element
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
  bool includes_credentials() const;
  bool cannot_have_credentials_or_port() const;

  // Accessors of the URL API.
  std::string href() const;      // the URL serializer
  std::string protocol() const;  // scheme + ":"
  std::string host_port() const;  // the `host` accessor: host[:port]
  std::string hostname() const;
  std::string port_string() const;
  std::string pathname() const;  // the URL path serializer
  std::string search() const;    // "" or "?" + query
  std::string hash() const;      // "" or "#" + fragment
  std::string origin() const;    // ASCII serialization; "null" for an opaque origin

  // The setters of the URL API that are not done by a state override.
  void set_username(std::string_view value);
  void set_password(std::string_view value);
};

// The basic URL parser. Input is UTF-8; invalid sequences count as U+FFFD.
std::expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);
// The basic URL parser with `url` and a state override, as the URL setters and URL Pattern's
// canonicalization run it: starts in `state_override` and modifies `url` in place. The scheme
// state's refusals (special to non-special and the like) give ParseError::Unchanged; on another
// failure `url` may already be partly modified, as with the standard's algorithm.
std::expected<void, ParseError> parse_with_override(std::string_view input, Url& url,
                                                    State state_override);

// Percent-encode sets of the standard.
enum class EncodeSet : std::uint8_t {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
  Component,
  FormUrlencoded,
};

// UTF-8 percent-encode `input` with `set`; invalid UTF-8 counts as U+FFFD. With `space_as_plus`
// a space becomes "+" (the urlencoded serializer uses it with FormUrlencoded).
std::string percent_encode(std::string_view input, EncodeSet set, bool space_as_plus = false);
// Percent-decode bytes ("%41" -> "A"; malformed escapes are kept).
std::string percent_decode(std::string_view input);

// The special schemes and their default ports.
bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// application/x-www-form-urlencoded parsing and serialization of a query.
std::vector<std::pair<std::string, std::string>> parse_urlencoded(std::string_view input);
std::string serialize_urlencoded(const std::vector<std::pair<std::string, std::string>>& list);

}  // namespace vumak::url
