// URL Pattern: compiling the components of a pattern and matching URLs against them.
#include <array>
#include <charconv>

#include "url_pattern_internal.h"

namespace vumak::url {

using pattern::Options;
using pattern::Part;
using pattern::PartModifier;
using pattern::PartType;
namespace detail = pattern::detail;

// A null result has two meanings: either no group has this name, or the group exists but took no
// part in the match. A caller that must tell them apart has to look through groups itself. With
// duplicate names the first entry is used.
std::optional<std::string> UrlPatternComponentResult::group(std::string_view name) const {
  for (const auto& [group_name, value] : groups) {
    if (group_name == name) return value;
  }
  return std::nullopt;
}

namespace pattern::detail {

namespace {

constexpr std::array<std::string_view, 6> kSpecialSchemes = {"ftp",   "file", "http",
                                                             "https", "ws",   "wss"};

// Capturing groups in a custom regular expression that already compiled as part of a component.
std::size_t count_capturing_groups(std::string_view source) {
  std::size_t count = 0;
  int class_depth = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '\\') {
      // Skips the escaped character, so "\(" is not counted and "\[" does not open a class. A
      // trailing backslash just moves the index past the end and stops the loop.
      ++i;
    } else if (c == '[') {
      ++class_depth;
    } else if (c == ']' && class_depth > 0) {
      --class_depth;
    } else if (c == '(' && class_depth == 0) {
      // Inside a character class "(" is a literal, hence the depth check in this branch. Outside
      // one, "(" captures unless a "?" follows, with the named form "(?<name>" as the exception.
      const std::string_view rest = source.substr(i + 1);
      if (rest.empty() || rest[0] != '?') {
        // "(?<=" and "(?<!" begin like a named group but are lookbehind assertions, which capture
        // nothing, so the third character decides.
        ++count;
      } else if (rest.size() > 2 && rest[1] == '<' && rest[2] != '=' && rest[2] != '!') {
        ++count;
      }
    }
  }
  return count;
}

// "." of the regular expressions does not match these.
bool has_line_terminator(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\n' || c == '\r') return true;
    if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' &&
        (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
      return true;
    }
  }
  return false;
}

// A modifier, prefix or suffix makes the match more than "capture everything", so such a part has
// to stay with the regular expression.
bool is_plain_full_wildcard(const Part& part) {
  return part.type == PartType::FullWildcard && part.modifier == PartModifier::None &&
         part.prefix.empty() && part.suffix.empty();
}

bool is_plain_fixed_text(const Part& part) {
  return part.type == PartType::FixedText && part.modifier == PartModifier::None;
}

// Picks a plain string comparison when the parts allow one with the same result as the regular
// expression. Three parts such as text, wildcard, text fit no case and leave the shape untouched.
// The string comparisons are byte for byte, which is why ignoring case rules all of them out.
void choose_shape(Component& component, const std::vector<Part>& parts, bool ignore_case) {
  if (ignore_case) return;
  bool all_fixed = true;
  for (const Part& part : parts) all_fixed = all_fixed && is_plain_fixed_text(part);
  // An empty part list also lands here with an empty literal, so an empty component pattern
  // matches only an empty input.
  if (all_fixed) {
    component.shape = Component::Shape::Exact;
    for (const Part& part : parts) component.literal += part.value;
    return;
  }
  // The order of the two parts matters: wildcard then ".example.com" is a suffix test, "/docs/"
  // then wildcard is a prefix test, and the fixed part becomes the literal in both.
  if (parts.size() == 1 && is_plain_full_wildcard(parts[0])) {
    component.shape = Component::Shape::Wildcard;
  } else if (parts.size() == 2 && is_plain_full_wildcard(parts[0]) &&
             is_plain_fixed_text(parts[1])) {
    component.shape = Component::Shape::WildcardThenLiteral;
    component.literal = parts[1].value;
  } else if (parts.size() == 2 && is_plain_fixed_text(parts[0]) &&
             is_plain_full_wildcard(parts[1])) {
    component.shape = Component::Shape::LiteralThenWildcard;
    component.literal = parts[0].value;
  }
}

// The text a wildcard-shaped component captures from `input`, or nullopt when it does not match.
std::optional<std::string_view> shaped_capture(const Component& c, std::string_view input) {
  std::string_view captured;
  switch (c.shape) {
    case Component::Shape::Wildcard:
      captured = input;
      break;
    case Component::Shape::WildcardThenLiteral:
      if (!input.ends_with(c.literal)) return std::nullopt;
      captured = input.substr(0, input.size() - c.literal.size());
      break;
    case Component::Shape::LiteralThenWildcard:
      if (!input.starts_with(c.literal)) return std::nullopt;
      captured = input.substr(c.literal.size());
      break;
    default:
      return std::nullopt;
  }
  // Only the captured text is checked, since only that stands for the ".*" part. Without this
  // check a shaped component would accept inputs that its regular expression rejects.
  if (has_line_terminator(captured)) return std::nullopt;
  return captured;
}

}  // namespace

// Parses the pattern into parts, then derives everything else from that one list: the regular
// expression, the shape, the normalized pattern string and the capture numbers. The encoding
// callback is handed to the parser. A parse error or an invalid expression is returned as the
// error text.
std::expected<Component, std::string> compile_component(std::string_view input,
                                                        const EncodingCallback& encoding_callback,
                                                        const Options& options) {
  auto part_list = parse_pattern_string(input, options, encoding_callback);
  if (!part_list) return std::unexpected(part_list.error());
  auto [regular_expression_string, name_list] =
      generate_regular_expression_and_name_list(*part_list, options);
  Component component;
  // Must run before the expression is compiled, because the resulting shape decides whether JIT
  // compilation is requested.
  choose_shape(component, *part_list, options.ignore_case);
  // Compiled even when the shape makes it unused, since an invalid custom expression must fail
  // here; it is only worth JIT compiling when it will run.
  auto regular_expression = Regexp::compile(regular_expression_string, options.ignore_case,
                                            component.shape == Component::Shape::Regexp);
  if (!regular_expression) return std::unexpected(regular_expression.error());
  component.pattern_string = generate_pattern_string(*part_list, options);
  component.regexp = std::move(*regular_expression);
  component.group_name_list = std::move(name_list);
  // Maps each part that is not fixed text to the number of its own outer capture. If the first
  // part is the custom expression "(a)b" and a second group follows, the first gets 1, its inner
  // group uses up 2, and the second gets 3. The entries run parallel to group_name_list, and
  // exec() indexes both with the same i.
  std::size_t capture = 0;
  for (const Part& part : *part_list) {
    if (part.type == PartType::FixedText) continue;
    component.group_captures.push_back(++capture);
    if (part.type == PartType::Regexp) {
      component.has_regexp_groups = true;
      capture += count_capturing_groups(part.value);
    }
  }
  return component;
}

// Has to agree with exec() for every shape; the difference is that no captures are collected or
// copied here.
bool Component::test(std::string_view input) const {
  switch (shape) {
    case Shape::Exact:
      return input == literal;
    case Shape::Regexp:
      return regexp.match(input);
    default:
      return shaped_capture(*this, input).has_value();
  }
}

// Returns nullopt for no match, otherwise the input together with one entry per named or numbered
// group. An Exact component has no groups, so its result holds the input alone.
std::optional<UrlPatternComponentResult> Component::exec(std::string_view input) const {
  UrlPatternComponentResult result;
  result.input = std::string(input);
  switch (shape) {
    case Shape::Exact:
      if (input != literal) return std::nullopt;
      return result;
    case Shape::Regexp: {
      Regexp::Captures captures;
      if (!regexp.match(input, &captures)) return std::nullopt;
      for (std::size_t i = 0; i < group_name_list.size(); ++i) {
        std::optional<std::string> value;
        // A group that did not participate, for example an optional one, is still listed under its
        // name but with a null value, so the list of groups has the same length for every match.
        if (group_captures[i] < captures.size() && captures[group_captures[i]]) {
          value = std::string(*captures[group_captures[i]]);
        }
        result.groups.emplace_back(group_name_list[i], std::move(value));
      }
      return result;
    }
    default: {
      auto captured = shaped_capture(*this, input);
      if (!captured) return std::nullopt;
      // The shapes that reach this point contain exactly one wildcard part, so index 0 is the only
      // group name.
      result.groups.emplace_back(group_name_list[0], std::string(*captured));
      return result;
    }
  }
}

// Tries the compiled pattern on each special scheme instead of comparing text, so "http{s}?" or
// "*" counts as special as well. One hit is enough, even if the pattern also accepts other
// schemes.
bool protocol_component_matches_special_scheme(const Component& protocol_component) {
  for (std::string_view scheme : kSpecialSchemes) {
    if (protocol_component.test(scheme)) return true;
  }
  return false;
}

// Looks only at the opening characters: "[", or "[" behind a group brace or an escaping backslash.
// Anything shorter than two characters is rejected first, which also makes reading input[1] valid.
bool hostname_pattern_is_ipv6_address(std::string_view input) {
  if (input.size() < 2) return false;
  if (input[0] == '[') return true;
  if (input[0] == '{' && input[1] == '[') return true;
  if (input[0] == '\\' && input[1] == '[') return true;
  return false;
}

}  // namespace pattern::detail

// The result of compiling a pattern. It is built once and then handed out through a pointer to
// const, so matching only reads it.
struct UrlPattern::Compiled {
  detail::Component protocol, username, password, hostname, port, pathname, search, hash;
  bool has_regexp_groups = false;
};

namespace {

UrlPatternInit to_scalar_values(const UrlPatternInit& init) {
  // An absent field must stay absent rather than become an empty string: in a pattern, absent
  // turns into "*" and matches anything, while empty matches only an empty component.
  auto clean = [](const std::optional<std::string>& s) -> std::optional<std::string> {
    if (!s) return std::nullopt;
    return detail::to_scalar_value_string(*s);
  };
  return UrlPatternInit{clean(init.protocol), clean(init.username), clean(init.password),
                        clean(init.hostname), clean(init.port),     clean(init.pathname),
                        clean(init.search),   clean(init.hash),     clean(init.base_url)};
}

// Normalizes the init, fills the gaps with wildcards and compiles the eight components. The first
// failure ends the work and its error text is returned, so a partly filled Compiled never leaves
// this function.
std::expected<std::shared_ptr<const UrlPattern::Compiled>, std::string> create_url_pattern(
    const UrlPatternInit& init, UrlPatternOptions options) {
  auto processed = detail::process_init(init, detail::InitType::Pattern, {});
  if (!processed) return std::unexpected(processed.error());
  UrlPatternInit& p = *processed;
  for (auto* field : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname,
                      &p.search, &p.hash}) {
    // Runs after process_init, so values that it supplied are kept and only what is still missing
    // becomes a wildcard.
    if (!*field) *field = "*";
  }
  // A parsed URL carries no port when it is the default of its scheme, so the pattern must not ask
  // for one. With protocol "https" and port "443" the port becomes "", which is what such a URL
  // yields when matched.
  if (is_special_scheme(*p.protocol)) {
    if (auto port = default_port(*p.protocol); port && *p.port == std::to_string(*port))
      *p.port = "";
  }

  auto compiled = std::make_shared<UrlPattern::Compiled>();
  // Assigns the target only after success and passes the error text on otherwise.
  auto compile = [](detail::Component& into, const std::string& input,
                    const pattern::EncodingCallback& callback,
                    const Options& compile_options) -> std::expected<void, std::string> {
    auto component = detail::compile_component(input, callback, compile_options);
    if (!component) return std::unexpected(component.error());
    into = std::move(*component);
    return {};
  };
  const Options defaults = pattern::default_options();
  if (auto r = compile(compiled->protocol, *p.protocol, detail::canonicalize_protocol, defaults);
      !r)
    return std::unexpected(r.error());
  if (auto r = compile(compiled->username, *p.username, detail::canonicalize_username, defaults);
      !r)
    return std::unexpected(r.error());
  if (auto r = compile(compiled->password, *p.password, detail::canonicalize_password, defaults);
      !r)
    return std::unexpected(r.error());
  // Bracketed addresses need a different canonicalization from host names, and the choice is made
  // once from the start of the whole hostname pattern.
  const auto hostname_callback = detail::hostname_pattern_is_ipv6_address(*p.hostname)
                                     ? detail::canonicalize_ipv6_hostname
                                     : detail::canonicalize_hostname;
  if (auto r =
          compile(compiled->hostname, *p.hostname, hostname_callback, pattern::hostname_options());
      !r)
    return std::unexpected(r.error());
  const auto port_callback = [](std::string_view value) {
    return detail::canonicalize_port(value);
  };
  if (auto r = compile(compiled->port, *p.port, port_callback, defaults); !r)
    return std::unexpected(r.error());
  // Ignoring case reaches only pathname, search and hash. The components compiled above use
  // options without it.
  Options compile_options = defaults;
  compile_options.ignore_case = options.ignore_case;
  // Relies on the protocol having been compiled already, so this order must be kept. Special
  // schemes have hierarchical paths and get the pathname options; for other schemes the path is
  // treated as opaque and compiled with the general ones.
  if (detail::protocol_component_matches_special_scheme(compiled->protocol)) {
    Options path_compile_options = pattern::pathname_options();
    path_compile_options.ignore_case = options.ignore_case;
    if (auto r = compile(compiled->pathname, *p.pathname, detail::canonicalize_pathname,
                         path_compile_options);
        !r)
      return std::unexpected(r.error());
  } else {
    if (auto r = compile(compiled->pathname, *p.pathname, detail::canonicalize_opaque_pathname,
                         compile_options);
        !r)
      return std::unexpected(r.error());
  }
  if (auto r = compile(compiled->search, *p.search, detail::canonicalize_search, compile_options);
      !r)
    return std::unexpected(r.error());
  if (auto r = compile(compiled->hash, *p.hash, detail::canonicalize_hash, compile_options); !r)
    return std::unexpected(r.error());
  compiled->has_regexp_groups =
      compiled->protocol.has_regexp_groups || compiled->username.has_regexp_groups ||
      compiled->password.has_regexp_groups || compiled->hostname.has_regexp_groups ||
      compiled->port.has_regexp_groups || compiled->pathname.has_regexp_groups ||
      compiled->search.has_regexp_groups || compiled->hash.has_regexp_groups;
  return compiled;
}

// The eight values a URL is matched on.
struct MatchInput {
  std::string protocol, username, password, hostname, port, pathname, search, hash;
};

// A missing host, port, query or fragment becomes an empty string, so a pattern cannot distinguish
// "absent" from "empty". UrlPattern::test(const Url&) makes the same conversions without copying
// and must be kept in step.
MatchInput components_of(const Url& url) {
  return MatchInput{url.scheme,
                    url.username,
                    url.password,
                    url.host.value_or(std::string()),
                    url.port ? std::to_string(*url.port) : std::string(),
                    url.pathname(),
                    url.query.value_or(std::string()),
                    url.fragment.value_or(std::string())};
}

// All eight components must match; the first that does not ends the work with nullopt. The
// recorded inputs are taken by value and moved into the result only on success.
std::optional<UrlPatternResult> exec_components(const UrlPattern::Compiled& c, const MatchInput& in,
                                                std::vector<UrlPatternInput> inputs) {
  auto protocol = c.protocol.exec(in.protocol);
  if (!protocol) return std::nullopt;
  auto username = c.username.exec(in.username);
  if (!username) return std::nullopt;
  auto password = c.password.exec(in.password);
  if (!password) return std::nullopt;
  auto hostname = c.hostname.exec(in.hostname);
  if (!hostname) return std::nullopt;
  auto port = c.port.exec(in.port);
  if (!port) return std::nullopt;
  auto pathname = c.pathname.exec(in.pathname);
  if (!pathname) return std::nullopt;
  auto search = c.search.exec(in.search);
  if (!search) return std::nullopt;
  auto hash = c.hash.exec(in.hash);
  if (!hash) return std::nullopt;
  return UrlPatternResult{std::move(inputs),    std::move(*protocol), std::move(*username),
                          std::move(*password), std::move(*hostname), std::move(*port),
                          std::move(*pathname), std::move(*search),   std::move(*hash)};
}

bool test_components(const UrlPattern::Compiled& c, const MatchInput& in) {
  return c.protocol.test(in.protocol) && c.username.test(in.username) &&
         c.password.test(in.password) && c.hostname.test(in.hostname) && c.port.test(in.port) &&
         c.pathname.test(in.pathname) && c.search.test(in.search) && c.hash.test(in.hash);
}

// The steps of "match" that turn its input into the eight values; nullopt where match gives null.
std::expected<std::optional<MatchInput>, std::string> match_input(
    const UrlPatternInput& input, std::optional<std::string_view> base_url,
    std::vector<UrlPatternInput>& inputs) {
  if (const auto* init = std::get_if<UrlPatternInit>(&input)) {
    const UrlPatternInit clean = to_scalar_values(*init);
    inputs.emplace_back(clean);
    if (base_url) return std::unexpected("a base URL cannot be given with a dictionary input");
    const std::string empty;
    // Unlike in pattern compilation, the defaults here are empty strings and not wildcards, since
    // these are concrete values to be matched. A dictionary that cannot be processed counts as no
    // match, not as an error.
    auto apply = detail::process_init(
        clean, detail::InitType::Url,
        detail::InitDefaults{empty, empty, empty, empty, empty, empty, empty, empty});
    if (!apply) return std::optional<MatchInput>{};
    return std::optional<MatchInput>{
        MatchInput{apply->protocol.value_or(empty), apply->username.value_or(empty),
                   apply->password.value_or(empty), apply->hostname.value_or(empty),
                   apply->port.value_or(empty), apply->pathname.value_or(empty),
                   apply->search.value_or(empty), apply->hash.value_or(empty)}};
  }
  const std::string url_string = detail::to_scalar_value_string(std::get<std::string>(input));
  inputs.emplace_back(url_string);
  std::optional<Url> base;
  if (base_url) {
    const std::string base_string = detail::to_scalar_value_string(*base_url);
    auto parsed_base = parse(base_string);
    if (!parsed_base) return std::optional<MatchInput>{};
    base = std::move(*parsed_base);
    // Recorded only once the base has parsed, so the list holds the URL first and then, if one was
    // given, the base.
    inputs.emplace_back(base_string);
  }
  auto url = parse(url_string, base ? &*base : nullptr);
  if (!url) return std::optional<MatchInput>{};
  return std::optional<MatchInput>{components_of(*url)};
}

}  // namespace

std::expected<UrlPattern, std::string> UrlPattern::create(std::string_view input,
                                                          std::optional<std::string_view> base_url,
                                                          UrlPatternOptions options) {
  auto init = parse_constructor_string(input);
  if (!init) return std::unexpected(init.error());
  // Without a base URL there is nothing to take a missing protocol from. Only the protocol is
  // checked; other missing components are left to create_url_pattern.
  if (!base_url && !init->protocol) {
    return std::unexpected("a relative pattern needs a base URL");
  }
  // Set before compiling, because process_init is what resolves the pattern against its base.
  if (base_url) init->base_url = detail::to_scalar_value_string(*base_url);
  auto compiled = create_url_pattern(*init, options);
  if (!compiled) return std::unexpected(compiled.error());
  return UrlPattern(std::move(*compiled));
}

// Cleans every field first, base_url included. The string overload converts only the base URL
// itself and leaves the pattern text to parse_constructor_string.
std::expected<UrlPattern, std::string> UrlPattern::create(const UrlPatternInit& init,
                                                          UrlPatternOptions options) {
  auto compiled = create_url_pattern(to_scalar_values(init), options);
  if (!compiled) return std::unexpected(compiled.error());
  return UrlPattern(std::move(*compiled));
}

// Keeps misuse and mismatch apart: an error for a dictionary combined with a base URL, an empty
// optional for no match. The exec() overloads taking a string or an input fold both into nullopt.
std::expected<std::optional<UrlPatternResult>, std::string> UrlPattern::match(
    const UrlPatternInput& input, std::optional<std::string_view> base_url) const {
  std::vector<UrlPatternInput> inputs;
  auto values = match_input(input, base_url, inputs);
  if (!values) return std::unexpected(values.error());
  if (!*values) return std::optional<UrlPatternResult>{};
  return exec_components(*compiled_, **values, std::move(inputs));
}

// A URL or base that does not parse gives false. Parsing is done here directly, so no list of
// inputs is built, and the matching is left to the overload for a parsed URL.
bool UrlPattern::test(std::string_view url, std::optional<std::string_view> base_url) const {
  std::optional<Url> base;
  if (base_url) {
    auto parsed_base = parse(detail::to_scalar_value_string(*base_url));
    if (!parsed_base) return false;
    base = std::move(*parsed_base);
  }
  auto parsed = parse(detail::to_scalar_value_string(url), base ? &*base : nullptr);
  return parsed && test(*parsed);
}

bool UrlPattern::test(const UrlPatternInit& input) const {
  // Required by match_input but dropped afterwards, as a yes or no answer does not report its
  // inputs.
  std::vector<UrlPatternInput> inputs;
  auto values = match_input(input, std::nullopt, inputs);
  return values && *values && test_components(*compiled_, **values);
}

// Matches on views into the URL where it can, avoiding the eight strings that components_of would
// build. The components are tested in the same order as in test_components, and the path is
// serialized only when the cheaper ones before it have matched.
bool UrlPattern::test(const Url& url) const {
  const Compiled& c = *compiled_;
  if (!c.protocol.test(url.scheme) || !c.username.test(url.username) ||
      !c.password.test(url.password)) {
    return false;
  }
  if (!c.hostname.test(url.host ? std::string_view(*url.host) : std::string_view())) return false;
  // A port has at most five digits: no allocation for it.
  std::array<char, 8> port_buffer{};
  std::string_view port;
  if (url.port) {
    auto [end, ec] =
        std::to_chars(port_buffer.data(), port_buffer.data() + port_buffer.size(), *url.port);
    // to_chars writes no terminating zero, so the length comes from the end pointer: port 8080
    // gives a view of four characters. Without a port the view stays empty, as in components_of.
    port = std::string_view(port_buffer.data(), static_cast<std::size_t>(end - port_buffer.data()));
  }
  if (!c.port.test(port)) return false;
  // A URL's serialized path never holds a line terminator, so a lone "*" needs no path at all.
  if (c.pathname.shape != detail::Component::Shape::Wildcard && !c.pathname.test(url.pathname())) {
    return false;
  }
  if (!c.search.test(url.query ? std::string_view(*url.query) : std::string_view())) return false;
  return c.hash.test(url.fragment ? std::string_view(*url.fragment) : std::string_view());
}

std::optional<UrlPatternResult> UrlPattern::exec(std::string_view url,
                                                 std::optional<std::string_view> base_url) const {
  auto result = match(std::string(url), base_url);
  if (!result) return std::nullopt;
  return std::move(*result);
}

// No base URL can be passed here, so a relative URL string gives nullopt.
std::optional<UrlPatternResult> UrlPattern::exec(const UrlPatternInit& input) const {
  auto result = match(input);
  if (!result) return std::nullopt;
  return std::move(*result);
}

// Works on the parsed components directly, without parsing again; the serialized URL is made only
// to be reported as the input.
std::optional<UrlPatternResult> UrlPattern::exec(const Url& url) const {
  std::vector<UrlPatternInput> inputs;
  inputs.emplace_back(url.href());
  return exec_components(*compiled_, components_of(url), std::move(inputs));
}

// These return the pattern string generated from the parsed parts, which may differ from the text
// given to create(). The references point into the compiled object and must not outlive it.
const std::string& UrlPattern::protocol() const { return compiled_->protocol.pattern_string; }
const std::string& UrlPattern::username() const { return compiled_->username.pattern_string; }
const std::string& UrlPattern::password() const { return compiled_->password.pattern_string; }
const std::string& UrlPattern::hostname() const { return compiled_->hostname.pattern_string; }
const std::string& UrlPattern::port() const { return compiled_->port.pattern_string; }
const std::string& UrlPattern::pathname() const { return compiled_->pathname.pattern_string; }
const std::string& UrlPattern::search() const { return compiled_->search.pattern_string; }
const std::string& UrlPattern::hash() const { return compiled_->hash.pattern_string; }
bool UrlPattern::has_regexp_groups() const { return compiled_->has_regexp_groups; }

}  // namespace vumak::url
