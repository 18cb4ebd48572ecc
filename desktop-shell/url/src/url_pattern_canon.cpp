// URL Pattern: canonicalizing component values through the URL parser, and processing a
// URLPatternInit.
#include "url_pattern_internal.h"

namespace vumak::url::pattern::detail {

namespace {

// A state-override run of the basic URL parser on `url`; "returned without a change" is not a
// failure.
std::expected<void, std::string> run_with_override(std::string_view input, Url& url, State state) {
  // An Unchanged result counts as success and leaves `url` as the caller set it up. Callers then
  // read the starting value of their dummy, which is why they read the optional fields with a
  // fallback to an empty string.
  auto r = parse_with_override(input, url, state);
  if (!r && r.error() != ParseError::Unchanged)
    return std::unexpected(std::string(describe(r.error())));
  return {};
}

bool is_ascii_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

Canonical canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  std::string input(value);
  input += "://dummy.test";
  auto url = parse(input);
  if (!url) return std::unexpected("invalid protocol \"" + std::string(value) + "\"");
  return std::move(url->scheme);
}

Canonical canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  // No parser run is needed here: the userinfo encode set is applied directly, as for the
  // password.
  return percent_encode(value, EncodeSet::Userinfo);
}

Canonical canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  return percent_encode(value, EncodeSet::Userinfo);
}

Canonical canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  // Host names are canonicalized as the host of a special URL is (IDNA, forbidden domain code
  // points, "\" ending the host), which is what the shared test data expects.
  Url dummy;
  // The scheme has to be set before the run, because the parser picks its host rules by looking at
  // it.
  dummy.scheme = "https";
  if (auto r = run_with_override(value, dummy, State::Hostname); !r) {
    return std::unexpected("invalid hostname \"" + std::string(value) + "\": " + r.error());
  }
  return dummy.host.value_or(std::string());
}

// Checks characters and lowercases them, without parsing the address: "[::AB1]" gives "[::ab1]".
// The order and number of brackets and groups are not looked at. A "." is refused, so an address
// with a dotted IPv4 tail is an error.
Canonical canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
      return std::unexpected("invalid IPv6 hostname \"" + std::string(value) + "\"");
    }
    result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return result;
}

// The result is the parsed number printed again, or an empty string when the parser leaves the
// port unset. With protocol "https", "8080" stays "8080" while "443" becomes "". Without a
// protocol there is no default to compare with, so "443" is kept.
Canonical canonicalize_port(std::string_view port_value,
                            std::optional<std::string_view> protocol_value) {
  if (port_value.empty()) return std::string();
  Url dummy;
  // The scheme lets the parser drop the scheme's default port.
  if (protocol_value) dummy.scheme = std::string(*protocol_value);
  if (auto r = run_with_override(port_value, dummy, State::Port); !r) {
    return std::unexpected("invalid port \"" + std::string(port_value) + "\": " + r.error());
  }
  return dummy.port ? std::to_string(*dummy.port) : std::string();
}

Canonical canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // The answer is needed twice, once to add the prefix and once to remove it, and both uses must
  // agree. For "a b" the parser sees "/-a b" and gives "/-a%20b", from which "a%20b" is returned.
  // A lone ".." is read as the ordinary segment "-.." and comes back as "..".
  const bool leading_slash = value.front() == '/';
  // A piece of a pathname must not gain the slash that the parser puts in front of a path, nor
  // lose a leading dot segment; "/-" keeps both from happening and is cut off again below.
  std::string modified_value = leading_slash ? std::string() : std::string("/-");
  modified_value += value;
  Url dummy;
  if (auto r = run_with_override(modified_value, dummy, State::PathStart); !r) {
    return std::unexpected("invalid pathname \"" + std::string(value) + "\": " + r.error());
  }
  std::string result = dummy.pathname();
  // The 2 is the length of "/-" and must change together with that prefix. A value that began with
  // "/" got no prefix and is returned whole.
  if (!leading_slash) result.erase(0, 2);
  return result;
}

Canonical canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  Url dummy;
  // The flag and the single empty path entry put the dummy in the form that the opaque path state
  // expects, with one string to append to instead of a list of segments. pathname() then returns
  // that string without a slash in front.
  dummy.has_opaque_path = true;
  dummy.path = {std::string()};
  if (auto r = run_with_override(value, dummy, State::OpaquePath); !r) {
    return std::unexpected("invalid pathname \"" + std::string(value) + "\": " + r.error());
  }
  return dummy.pathname();
}

Canonical canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  Url dummy;
  // The query state appends to an existing query, so it must be an empty string and not null
  // before the run. The value is expected without its leading "?", which process_search_for_init
  // removes.
  dummy.query = std::string();
  if (auto r = run_with_override(value, dummy, State::Query); !r) {
    return std::unexpected("invalid search \"" + std::string(value) + "\": " + r.error());
  }
  return dummy.query.value_or(std::string());
}

Canonical canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  Url dummy;
  // As with the query, the fragment must exist before its state appends to it.
  dummy.fragment = std::string();
  if (auto r = run_with_override(value, dummy, State::Fragment); !r) {
    return std::unexpected("invalid hash \"" + std::string(value) + "\": " + r.error());
  }
  return dummy.fragment.value_or(std::string());
}

namespace {

// Text from a base URL is literal, but in a pattern its special characters would gain a meaning.
// Escaping turns a path such as "/a+b" into "/a\+b", so the "+" matches itself. For InitType::Url
// nothing is compiled as a pattern and the text is passed through.
std::string process_a_base_url_string(std::string_view input, InitType type) {
  if (type != InitType::Pattern) return std::string(input);
  return escape_pattern_string(input);
}

// In a pattern a path may also begin with an escaped slash or with a group that opens on a slash,
// as in "{/foo}?". Those count as absolute, or process_init would put the directory of the base
// URL in front of them. For InitType::Url "\" and "{" are plain characters, so just a real "/"
// counts.
bool is_an_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::Url) return false;
  if (input.size() < 2) return false;
  if (input[0] == '\\' && input[1] == '/') return true;
  if (input[0] == '{' && input[1] == '/') return true;
  return false;
}

Canonical process_protocol_for_init(std::string_view value, InitType type) {
  std::string_view stripped_value = value;
  // One trailing ":" is accepted, so "https:" and "https" mean the same. The empty check must come
  // first, because back() on an empty view is undefined.
  if (!stripped_value.empty() && stripped_value.back() == ':') stripped_value.remove_suffix(1);
  if (type == InitType::Pattern) return std::string(stripped_value);
  return canonicalize_protocol(stripped_value);
}

Canonical process_username_for_init(std::string_view value, InitType type) {
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize_username(value);
}

Canonical process_password_for_init(std::string_view value, InitType type) {
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize_password(value);
}

Canonical process_hostname_for_init(std::string_view value, InitType type) {
  if (type == InitType::Pattern) return std::string(value);
  return canonicalize_hostname(value);
}

Canonical process_port_for_init(std::string_view port_value, std::string_view protocol_value,
                                InitType type) {
  if (type == InitType::Pattern) return std::string(port_value);
  // The protocol goes along so that a default port can be dropped. It may be an empty string here,
  // which matches no scheme.
  return canonicalize_port(port_value, protocol_value);
}

Canonical process_pathname_for_init(std::string_view pathname_value,
                                    std::string_view protocol_value, InitType type) {
  if (type == InitType::Pattern) return std::string(pathname_value);
  // An empty protocol means none was given; the common pathname rules apply then.
  if (is_special_scheme(protocol_value) || protocol_value.empty()) {
    return canonicalize_pathname(pathname_value);
  }
  return canonicalize_opaque_pathname(pathname_value);
}

Canonical process_search_for_init(std::string_view value, InitType type) {
  std::string_view stripped_value = value;
  if (!stripped_value.empty() && stripped_value.front() == '?') stripped_value.remove_prefix(1);
  if (type == InitType::Pattern) return std::string(stripped_value);
  return canonicalize_search(stripped_value);
}

Canonical process_hash_for_init(std::string_view value, InitType type) {
  std::string_view stripped_value = value;
  if (!stripped_value.empty() && stripped_value.front() == '#') stripped_value.remove_prefix(1);
  if (type == InitType::Pattern) return std::string(stripped_value);
  return canonicalize_hash(stripped_value);
}

}  // namespace

// Builds the result in three layers, each overwriting the one before: the defaults, what the base
// URL passes on, and the components given in init. The first failure ends the run and the partly
// filled result is dropped. The result's own base_url is not filled in, since the base has been
// worked into the components by then.
std::expected<UrlPatternInit, std::string> process_init(const UrlPatternInit& init, InitType type,
                                                        const InitDefaults& defaults) {
  UrlPatternInit result;
  result.protocol = defaults.protocol;
  result.username = defaults.username;
  result.password = defaults.password;
  result.hostname = defaults.hostname;
  result.port = defaults.port;
  result.pathname = defaults.pathname;
  result.search = defaults.search;
  result.hash = defaults.hash;

  // Declared outside the block because the pathname step further down needs the parsed base again.
  std::optional<Url> base_url;
  if (init.base_url) {
    // A component of the base URL is inherited only when init gives no component at least as
    // specific as it; username and password never are for a pattern.
    auto parsed = parse(*init.base_url);
    if (!parsed) return std::unexpected("invalid base URL \"" + *init.base_url + "\"");
    base_url = std::move(*parsed);
    const Url& base = *base_url;
    // The conditions below grow from component to component. If init holds just a pathname, then
    // protocol, hostname and port come from the base, while search and hash keep their defaults.
    if (!init.protocol) result.protocol = process_a_base_url_string(base.scheme, type);
    // A password in init does not stop the username from being inherited, but a username in init
    // stops both.
    if (type != InitType::Pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username) {
      result.username = process_a_base_url_string(base.username, type);
    }
    if (type != InitType::Pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username && !init.password) {
      result.password = process_a_base_url_string(base.password, type);
    }
    if (!init.protocol && !init.hostname) {
      result.hostname = process_a_base_url_string(base.host.value_or(std::string()), type);
    }
    if (!init.protocol && !init.hostname && !init.port) {
      // Digits have no meaning in pattern syntax, so no escaping is needed. A base without a port
      // sets an empty string, which replaces the default.
      result.port = base.port ? std::to_string(*base.port) : std::string();
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = process_a_base_url_string(base.pathname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = process_a_base_url_string(base.query.value_or(std::string()), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      result.hash = process_a_base_url_string(base.fragment.value_or(std::string()), type);
    }
  }

  // Moves a processed value into its field, or hands the error back and leaves the field as it
  // was.
  auto assign = [](std::optional<std::string>& field,
                   Canonical value) -> std::expected<void, std::string> {
    if (!value) return std::unexpected(value.error());
    field = std::move(*value);
    return {};
  };
  // The protocol must be handled before port and pathname, because both read result.protocol.
  if (init.protocol) {
    if (auto r = assign(result.protocol, process_protocol_for_init(*init.protocol, type)); !r)
      return std::unexpected(r.error());
  }
  if (init.username) {
    if (auto r = assign(result.username, process_username_for_init(*init.username, type)); !r)
      return std::unexpected(r.error());
  }
  if (init.password) {
    if (auto r = assign(result.password, process_password_for_init(*init.password, type)); !r)
      return std::unexpected(r.error());
  }
  if (init.hostname) {
    if (auto r = assign(result.hostname, process_hostname_for_init(*init.hostname, type)); !r)
      return std::unexpected(r.error());
  }
  if (init.port) {
    // The protocol is taken from result, not from init, so an inherited or default one is
    // respected. The temporary string made by value_or lives until assign has returned, which
    // keeps the view passed on valid.
    if (auto r = assign(result.port,
                        process_port_for_init(*init.port, result.protocol.value_or(""), type));
        !r)
      return std::unexpected(r.error());
  }
  if (init.pathname) {
    result.pathname = *init.pathname;
    // A relative pathname is resolved against the directory of the base path. An opaque base path
    // has no directories, so the value is then used as given.
    if (base_url && !base_url->has_opaque_path &&
        !is_an_absolute_pathname(*result.pathname, type)) {
      const std::string base_url_path = process_a_base_url_string(base_url->pathname(), type);
      const auto slash_index = base_url_path.rfind('/');
      if (slash_index != std::string::npos) {
        // Keeps everything up to and including the last slash: base path "/a/b" and pathname "c"
        // give "/a/c".
        std::string new_pathname = base_url_path.substr(0, slash_index + 1);
        new_pathname += *result.pathname;
        result.pathname = std::move(new_pathname);
      }
    }
    // Runs on the joined path, so for InitType::Url with an "https" protocol a pathname "../c" on
    // base "/a/b" goes in as "/a/../c" and comes out as "/c".
    if (auto r = assign(result.pathname, process_pathname_for_init(
                                             *result.pathname, result.protocol.value_or(""), type));
        !r)
      return std::unexpected(r.error());
  }
  if (init.search) {
    if (auto r = assign(result.search, process_search_for_init(*init.search, type)); !r)
      return std::unexpected(r.error());
  }
  if (init.hash) {
    if (auto r = assign(result.hash, process_hash_for_init(*init.hash, type)); !r)
      return std::unexpected(r.error());
  }
  return result;
}

}  // namespace vumak::url::pattern::detail
