// URL Pattern internals shared by its source files.
#pragma once

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vumak/url/url_pattern.h"

namespace vumak::url::pattern::detail {

// Decodes the character at `s[i]` into `cp` and gives its length in bytes; a byte that does not
// start a well-formed character reads as U+FFFD of length 1.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp);
void append_utf8(std::string& out, char32_t cp);

// A compiled regular expression. Copies share the compiled code, which PCRE2 allows to be
// matched from several threads at once.
class Regexp {
 public:
  // `jit` makes matching faster at a cost in compile time.
  static std::expected<Regexp, std::string> compile(std::string_view ecmascript_source,
                                                    bool ignore_case, bool jit = true);

  // Captures of a match, numbered as in the ECMAScript source: index 0 is the whole match; a
  // group that did not take part is nullopt.
  using Captures = std::vector<std::optional<std::string_view>>;
  bool match(std::string_view subject, Captures* captures = nullptr) const;
  std::size_t capture_count() const { return capture_count_; }

 private:
  std::shared_ptr<pcre2_code> code_;
  std::size_t capture_count_ = 0;           // groups of the ECMAScript source
  std::vector<std::size_t> group_numbers_;  // their PCRE2 numbers
  std::size_t pcre_groups_ = 0;             // groups of the PCRE2 pattern, helpers included
};

// A compiled component of a URL pattern.
struct Component {
  std::string pattern_string;
  Regexp regexp;
  std::vector<std::string> group_name_list;
  // The capture number of each group of group_name_list. Custom regular expressions may hold
  // capturing groups of their own, so this is not always the position plus one.
  std::vector<std::size_t> group_captures;
  bool has_regexp_groups = false;

  // Most components are a literal, a lone "*", or a literal before or after a "*"; those are
  // matched without the regular expression, with the same result.
  enum class Shape : std::uint8_t {
    Regexp,
    Exact,
    Wildcard,
    WildcardThenLiteral,
    LiteralThenWildcard
  };
  Shape shape = Shape::Regexp;
  std::string literal;

  bool test(std::string_view input) const;
  std::optional<UrlPatternComponentResult> exec(std::string_view input) const;
};

std::expected<Component, std::string> compile_component(std::string_view input,
                                                        const EncodingCallback& encoding_callback,
                                                        const Options& options);
bool protocol_component_matches_special_scheme(const Component& protocol_component);
bool hostname_pattern_is_ipv6_address(std::string_view input);

// Encoding callbacks of the standard (its "canonicalize a ..." algorithms).
using Canonical = std::expected<std::string, std::string>;
Canonical canonicalize_protocol(std::string_view value);
Canonical canonicalize_username(std::string_view value);
Canonical canonicalize_password(std::string_view value);
Canonical canonicalize_hostname(std::string_view value);
Canonical canonicalize_ipv6_hostname(std::string_view value);
Canonical canonicalize_port(std::string_view port_value,
                            std::optional<std::string_view> protocol_value = std::nullopt);
Canonical canonicalize_pathname(std::string_view value);
Canonical canonicalize_opaque_pathname(std::string_view value);
Canonical canonicalize_search(std::string_view value);
Canonical canonicalize_hash(std::string_view value);

// "Process a URLPatternInit": `type` "pattern" keeps pattern syntax, "url" canonicalizes values.
enum class InitType : std::uint8_t { Pattern, Url };
struct InitDefaults {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash;
};
std::expected<UrlPatternInit, std::string> process_init(const UrlPatternInit& init, InitType type,
                                                        const InitDefaults& defaults);

// An input string as a scalar value string: invalid UTF-8 replaced by U+FFFD.
std::string to_scalar_value_string(std::string_view s);

}  // namespace vumak::url::pattern::detail
