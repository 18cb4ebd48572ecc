/*
 * Turns a parsed Url record back into text and answers questions about it. href() and the
 * component getters do no encoding and only join the stored fields with their delimiters, while
 * the username and password setters encode as they store. The scheme table decides which schemes
 * are special and what their default ports are. origin() is the one getter that runs the parser
 * again, for blob URLs.
 */
#include "vumak/url/url.h"

#include <array>
#include <utility>

#include "percent_encoding.h"

namespace vumak::url {
namespace {

struct SchemePort {
  std::string_view scheme;
  std::optional<std::uint16_t> port;
};

// file is special but has no default port, so default_port gives nullopt both for file and for a
// scheme that is not listed. Use is_special_scheme to tell them apart.
constexpr std::array<SchemePort, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// The URL path serializer, appending.
void append_path(std::string& out, const Url& url) {
  if (url.has_opaque_path) {
    // An opaque path is one string in the first element and is written without a slash before it.
    if (!url.path.empty()) out += url.path.front();
    return;
  }
  for (const auto& segment : url.path) {
    out += '/';
    out += segment;
  }
}

// Counts one slash per segment. For an opaque path that is one byte too many, which does not
// matter because the result only sizes a reserve().
std::size_t path_size(const Url& url) {
  std::size_t size = 0;
  for (const auto& segment : url.path) size += segment.size() + 1;
  return size;
}

// Requires url.host, which is dereferenced unchecked; the callers test it first.
void append_host_and_port(std::string& out, const Url& url) {
  out += *url.host;
  if (url.port) {
    out += ':';
    out += std::to_string(*url.port);
  }
}

}  // namespace

std::string_view describe(ParseError error) {
  switch (error) {
    case ParseError::MissingSchemeNonRelativeUrl:
      return "relative URL without a usable base";
    case ParseError::InvalidScheme:
      return "invalid scheme";
    case ParseError::HostMissing:
      return "host missing";
    case ParseError::HostInvalidCodePoint:
      return "invalid code point in host";
    case ParseError::DomainInvalidCodePoint:
      return "invalid code point in domain";
    case ParseError::DomainToAscii:
      return "domain failed IDNA processing";
    case ParseError::Ipv4TooManyParts:
      return "IPv4 address with more than four parts";
    case ParseError::Ipv4NonNumericPart:
      return "IPv4 address with a non-numeric part";
    case ParseError::Ipv4OutOfRangePart:
      return "IPv4 address part out of range";
    case ParseError::Ipv6Unclosed:
      return "IPv6 address without closing bracket";
    case ParseError::Ipv6InvalidCompression:
      return "IPv6 address starts with a single colon";
    case ParseError::Ipv6TooManyPieces:
      return "IPv6 address with more than eight pieces";
    case ParseError::Ipv6MultipleCompression:
      return "IPv6 address with more than one '::'";
    case ParseError::Ipv6InvalidCodePoint:
      return "invalid code point in IPv6 address";
    case ParseError::Ipv6TooFewPieces:
      return "IPv6 address with fewer than eight pieces";
    case ParseError::Ipv4InIpv6TooManyPieces:
      return "IPv6 address with too many pieces before its IPv4 part";
    case ParseError::Ipv4InIpv6InvalidCodePoint:
      return "invalid code point in IPv4 part of IPv6 address";
    case ParseError::Ipv4InIpv6OutOfRangePart:
      return "IPv4 part of IPv6 address out of range";
    case ParseError::Ipv4InIpv6TooFewParts:
      return "IPv4 part of IPv6 address with fewer than four parts";
    case ParseError::PortOutOfRange:
      return "port out of range";
    case ParseError::PortInvalid:
      return "invalid port";
    case ParseError::Unchanged:
      return "URL left unchanged";
  }
  return "unknown URL error";
}

bool is_special_scheme(std::string_view scheme) {
  for (const auto& entry : kSpecialSchemes) {
    if (entry.scheme == scheme) return true;
  }
  return false;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto& entry : kSpecialSchemes) {
    if (entry.scheme == scheme) return entry.port;
  }
  return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

bool Url::includes_credentials() const { return !username.empty() || !password.empty(); }

// True for a missing host, an empty one, and a file URL even when it names a host.
bool Url::cannot_have_credentials_or_port() const {
  return !host || host->empty() || scheme == "file";
}

std::string Url::href() const {
  std::string out;
  // The 16 covers what the sum leaves out: the scheme's ':', "//", the ':' and '@' around the
  // password, and a port up to ":65535" come to 11 bytes.
  out.reserve(scheme.size() + username.size() + password.size() + (host ? host->size() : 0) +
              path_size(*this) + (query ? query->size() + 1 : 0) +
              (fragment ? fragment->size() + 1 : 0) + 16);
  out += scheme;
  out += ':';
  if (host) {
    out += "//";
    if (includes_credentials()) {
      out += username;
      if (!password.empty()) {
        out += ':';
        out += password;
      }
      out += '@';
    }
    append_host_and_port(out, *this);
  } else if (!has_opaque_path && path.size() > 1 && path.front().empty()) {
    // Keeps a path starting with an empty segment from reading back as an authority.
    out += "/.";
  }
  // For scheme "a", no host and path {"", "p"} this completes "a:/.//p"; when that is parsed
  // again, the "." segment is dropped and the same path comes back.
  append_path(out, *this);
  // A query that is set but empty still writes its '?', so the distinction survives in href();
  // search() gives an empty string for both cases.
  if (query) {
    out += '?';
    out += *query;
  }
  if (fragment) {
    out += '#';
    out += *fragment;
  }
  return out;
}

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::host_port() const {
  if (!host) return {};
  std::string out;
  append_host_and_port(out, *this);
  return out;
}

std::string Url::hostname() const { return host.value_or(std::string{}); }

std::string Url::port_string() const { return port ? std::to_string(*port) : std::string{}; }

std::string Url::pathname() const {
  std::string out;
  out.reserve(path_size(*this));
  append_path(out, *this);
  return out;
}

std::string Url::search() const {
  if (!query || query->empty()) return {};
  return "?" + *query;
}

std::string Url::hash() const {
  if (!fragment || fragment->empty()) return {};
  return "#" + *fragment;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    // A blob URL's origin is that of the URL in its path, when that is an HTTP(S) one.
    const auto inner = parse(pathname());
    // Only an HTTP(S) inner URL recurses, and that call takes the branch below, so the depth is at
    // most one. A blob inside a blob gives "null".
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  // These are the special schemes without file, whose origin is "null" like that of a non-special
  // scheme.
  if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" ||
      scheme == "wss") {
    std::string out = scheme;
    out += "://";
    if (host) append_host_and_port(out, *this);
    return out;
  }
  return "null";
}

// '%' is not in the Userinfo set, so "%40" in the value stays as it is, while a plain '@' becomes
// "%40".
void Url::set_username(std::string_view value) {
  username = percent_encode(value, EncodeSet::Userinfo);
}

void Url::set_password(std::string_view value) {
  password = percent_encode(value, EncodeSet::Userinfo);
}

}  // namespace vumak::url
