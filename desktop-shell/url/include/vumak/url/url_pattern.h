// WHATWG URL Pattern: patterns over the components of a URL, compiled once and matched many
// times.
//
// Texts are UTF-8. Input that is not valid UTF-8 is treated as a scalar value string would be:
// each invalid sequence reads as U+FFFD. Every failure of the standard's algorithms (its
// TypeErrors) comes back as an error string; no function here throws.
//
// A compiled UrlPattern is immutable; test() and exec() may run on it from several threads at
// once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vumak/url/url.h"

namespace vumak::url {

// The URLPatternInit dictionary: a pattern (or an input) given component by component. An absent
// member is std::nullopt, which is not the same as the empty string.
struct UrlPatternInit {
  std::optional<std::string> protocol = std::nullopt;
  std::optional<std::string> username = std::nullopt;
  std::optional<std::string> password = std::nullopt;
  std::optional<std::string> hostname = std::nullopt;
  std::optional<std::string> port = std::nullopt;
  std::optional<std::string> pathname = std::nullopt;
  std::optional<std::string> search = std::nullopt;
  std::optional<std::string> hash = std::nullopt;
  std::optional<std::string> base_url = std::nullopt;

  bool operator==(const UrlPatternInit&) const = default;
};

struct UrlPatternOptions {
  bool ignore_case = false;  // applies to pathname, search and hash
};

// What test() and exec() accept: a URL string or a dictionary.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

// One component of a match: the text it was matched against and its groups in pattern order.
// A group that took part in no match (an optional group that was skipped) has no value.
struct UrlPatternComponentResult {
  std::string input;
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;

  // The value of the group `name`; nullopt both for an unknown name and for a skipped group.
  std::optional<std::string> group(std::string_view name) const;
  bool operator==(const UrlPatternComponentResult&) const = default;
};

struct UrlPatternResult {
  // The inputs as given: the URL string and, when one was given, the base URL string; or the
  // dictionary. For a parsed Url it holds the URL's serialization.
  std::vector<UrlPatternInput> inputs;
  UrlPatternComponentResult protocol;
  UrlPatternComponentResult username;
  UrlPatternComponentResult password;
  UrlPatternComponentResult hostname;
  UrlPatternComponentResult port;
  UrlPatternComponentResult pathname;
  UrlPatternComponentResult search;
  UrlPatternComponentResult hash;
};

// "Parse a constructor string": splits a pattern written as a URL ("https://*.example/:id") into
// its components. Fails only when the protocol part does not compile.
std::expected<UrlPatternInit, std::string> parse_constructor_string(std::string_view input);

class UrlPattern {
 public:
  // new URLPattern(input, baseURL, options): `input` in the constructor-string syntax. Without a
  // base URL the string must name a protocol.
  static std::expected<UrlPattern, std::string> create(
      std::string_view input, std::optional<std::string_view> base_url = std::nullopt,
      UrlPatternOptions options = {});
  // new URLPattern(init, options).
  static std::expected<UrlPattern, std::string> create(const UrlPatternInit& init,
                                                       UrlPatternOptions options = {});

  // The standard's "match". nullopt when the pattern does not match or the input cannot be
  // parsed; an error only for a dictionary input given together with a base URL.
  std::expected<std::optional<UrlPatternResult>, std::string> match(
      const UrlPatternInput& input, std::optional<std::string_view> base_url = std::nullopt) const;

  bool test(std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;
  bool test(const UrlPatternInit& input) const;
  // Matches an already parsed URL without serializing or re-parsing it where the pattern allows.
  bool test(const Url& url) const;

  std::optional<UrlPatternResult> exec(
      std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;
  std::optional<UrlPatternResult> exec(const UrlPatternInit& input) const;
  std::optional<UrlPatternResult> exec(const Url& url) const;

  // The normalized pattern string of each component.
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;

  // Whether some component uses a custom regular expression group such as ":id(\\d+)".
  bool has_regexp_groups() const;

  struct Compiled;

 private:
  explicit UrlPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

// The building blocks of the standard, exposed for the tests and for tools.
namespace pattern {

enum class TokenType : std::uint8_t {
  Open,    // "{"
  Close,   // "}"
  Regexp,  // "(...)"; value is the text between the parentheses
  Name,    // ":name"; value is the name
  Char,
  EscapedChar,    // "\c"; value is c
  OtherModifier,  // "?" or "+"
  Asterisk,
  End,
  InvalidChar,
};

enum class TokenizePolicy : std::uint8_t { Strict, Lenient };

struct Token {
  TokenType type = TokenType::InvalidChar;
  std::size_t index = 0;  // byte offset of the token's first character in the input
  std::string value;
  bool operator==(const Token&) const = default;
};

std::expected<std::vector<Token>, std::string> tokenize(std::string_view input,
                                                        TokenizePolicy policy);

enum class PartType : std::uint8_t { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class PartModifier : std::uint8_t { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
  PartType type = PartType::FixedText;
  std::string value;
  PartModifier modifier = PartModifier::None;
  std::string name;
  std::string prefix;
  std::string suffix;
  bool operator==(const Part&) const = default;
};

// The standard's "options" struct (not URLPatternOptions): delimiter and prefix code points are
// one ASCII character or empty.
struct Options {
  std::string delimiter_code_point;
  std::string prefix_code_point;
  bool ignore_case = false;
};

Options default_options();
Options hostname_options();
Options pathname_options();

// Validates and encodes a piece of fixed text of a pattern string.
using EncodingCallback = std::function<std::expected<std::string, std::string>(std::string_view)>;

std::expected<std::vector<Part>, std::string> parse_pattern_string(
    std::string_view input, const Options& options, const EncodingCallback& encoding_callback);

// Gives the ECMAScript regular expression source and the group names, in group order.
std::pair<std::string, std::vector<std::string>> generate_regular_expression_and_name_list(
    const std::vector<Part>& part_list, const Options& options);
std::string generate_pattern_string(const std::vector<Part>& part_list, const Options& options);
std::string generate_segment_wildcard_regexp(const Options& options);
std::string escape_regexp_string(std::string_view input);
std::string escape_pattern_string(std::string_view input);

// Whether `cp` may start (first) or continue an ECMAScript identifier.
bool is_valid_name_code_point(char32_t cp, bool first);

// An ECMAScript regular expression source, as compiled with the "v" flag (and "i" when
// ignore_case), translated into PCRE2 syntax for PCRE2_UTF | PCRE2_UCP matching. Fails with
// the reason for a source that is not a valid "v"-flag expression or uses a feature that PCRE2
// cannot express.
struct TranslatedRegexp {
  std::string pcre2;
  std::size_t capture_count = 0;  // capturing groups of the PCRE2 pattern
  // The PCRE2 group number of each capturing group of the source, in source order. The
  // translation may add groups of its own, so these can differ from the source's numbers.
  std::vector<std::size_t> group_numbers;
};
std::expected<TranslatedRegexp, std::string> translate_ecmascript_regexp(std::string_view source,
                                                                         bool ignore_case);

}  // namespace pattern

}  // namespace vumak::url
