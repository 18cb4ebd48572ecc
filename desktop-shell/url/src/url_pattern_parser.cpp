// URL Pattern: parsing a pattern string into a part list, and turning a part list back into a
// regular expression or a normalized pattern string.
#include "url_pattern_internal.h"

namespace vumak::url::pattern {

// With no delimiter, a segment wildcard becomes "[^]+?", which the ECMAScript grammar reads as one
// or more of any character.
Options default_options() { return Options{"", "", false}; }
// A ":name" group here expands to "[^\.]+?" and so stops at a dot; with no prefix code point, a
// dot before a group stays fixed text.
Options hostname_options() { return Options{".", "", false}; }
// The slash is both delimiter and prefix, so in "/:id?" it belongs to the group and is optional
// together with it.
Options pathname_options() { return Options{"/", "/", false}; }

namespace {

// Compared with the text of written groups as well, so "(.*)" and "*" both end as FullWildcard
// parts.
constexpr std::string_view kFullWildcardRegexpValue = ".*";

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Callers check that the string is not empty before they ask for its first code point.
char32_t first_code_point(std::string_view s) {
  char32_t cp = 0;
  detail::decode_utf8(s, 0, cp);
  return cp;
}

// The pattern parser struct of the standard.
struct PatternParser {
  // Token pointers handed out by the consume methods point into this vector, so it must not change
  // once parsing has begun.
  std::vector<Token> token_list;
  // Borrowed from the caller of parse_pattern_string and dereferenced without a check; it must be
  // set before a part is added.
  const EncodingCallback* encoding_callback = nullptr;
  std::string segment_wildcard_regexp;
  std::vector<Part> part_list;
  // Literal text gathered but not yet encoded. Neighbouring characters collect here so that they
  // are encoded together and become one FixedText part.
  std::string pending_fixed_value;
  std::size_t index = 0;
  std::size_t next_numeric_name = 0;

  // Returns null and leaves the position alone when the type differs. The index is not
  // bounds-checked: the list has to close with an End token, which the parse loop consumes last.
  const Token* try_to_consume_a_token(TokenType type) {
    const Token& next_token = token_list[index];
    if (next_token.type != type) return nullptr;
    ++index;
    return &next_token;
  }

  // An asterisk token is a modifier only in this position, right after a group; elsewhere it is a
  // wildcard. In "**" the first is the wildcard and the second its modifier.
  const Token* try_to_consume_a_modifier_token() {
    if (const Token* token = try_to_consume_a_token(TokenType::OtherModifier)) return token;
    return try_to_consume_a_token(TokenType::Asterisk);
  }

  // After a name an asterisk is left unread, so that ":id*" is a repeated group and not a name
  // followed by a wildcard.
  const Token* try_to_consume_a_regexp_or_wildcard_token(const Token* name_token) {
    const Token* token = try_to_consume_a_token(TokenType::Regexp);
    if (name_token == nullptr && token == nullptr)
      token = try_to_consume_a_token(TokenType::Asterisk);
    return token;
  }

  // For tokens the grammar cannot do without. On failure nothing is consumed, so the message names
  // the offending token and its offset.
  std::expected<const Token*, std::string> consume_a_required_token(TokenType type) {
    const Token* result = try_to_consume_a_token(type);
    if (result == nullptr) {
      return std::unexpected("unexpected \"" + token_list[index].value + "\" at offset " +
                             std::to_string(token_list[index].index));
    }
    return result;
  }

  // Joins plain and escaped characters up to the first token of another type; the result is empty
  // when there are none.
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_to_consume_a_token(TokenType::Char);
      if (token == nullptr) token = try_to_consume_a_token(TokenType::EscapedChar);
      if (token == nullptr) break;
      result += token->value;
    }
    return result;
  }

  // Must run before a group part is appended, or the text that came before the group would land
  // after it in the list.
  std::expected<void, std::string> maybe_add_a_part_from_the_pending_fixed_value() {
    if (pending_fixed_value.empty()) return {};
    auto encoded_value = (*encoding_callback)(pending_fixed_value);
    if (!encoded_value) return std::unexpected(encoded_value.error());
    pending_fixed_value.clear();
    part_list.push_back(
        Part{PartType::FixedText, std::move(*encoded_value), PartModifier::None, "", "", ""});
    return {};
  }

  // Fixed text parts carry an empty name, which cannot clash because add_a_part gives each group a
  // name or a number before asking.
  bool is_a_duplicate_name(const std::string& name) const {
    for (const Part& part : part_list) {
      if (part.name == name) return true;
    }
    return false;
  }

  // Turns one parsed item into pending text, a fixed text part with a modifier, or a group part.
  // The text of an unmodified "{...}" is merely queued, so "a{b}c" ends as the single part "abc".
  std::expected<void, std::string> add_a_part(const std::string& prefix, const Token* name_token,
                                              const Token* regexp_or_wildcard_token,
                                              const std::string& suffix,
                                              const Token* modifier_token) {
    PartModifier modifier = PartModifier::None;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") {
        modifier = PartModifier::Optional;
      } else if (modifier_token->value == "*") {
        modifier = PartModifier::ZeroOrMore;
      } else if (modifier_token->value == "+") {
        modifier = PartModifier::OneOrMore;
      }
    }
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr &&
        modifier == PartModifier::None) {
      // A "{foo}" grouping: plain text that joins the text around it.
      pending_fixed_value += prefix;
      return {};
    }
    if (auto r = maybe_add_a_part_from_the_pending_fixed_value(); !r) return r;
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr) {
      // A "{foo}?" grouping: its modifier keeps it a part of its own.
      if (prefix.empty()) return {};
      auto encoded_value = (*encoding_callback)(prefix);
      if (!encoded_value) return std::unexpected(encoded_value.error());
      part_list.push_back(
          Part{PartType::FixedText, std::move(*encoded_value), modifier, "", "", ""});
      return {};
    }
    std::string regexp_value;
    // A name with no regexp of its own, as in ":id", matches one segment.
    if (regexp_or_wildcard_token == nullptr) {
      regexp_value = segment_wildcard_regexp;
    } else if (regexp_or_wildcard_token->type == TokenType::Asterisk) {
      regexp_value = kFullWildcardRegexpValue;
    } else {
      regexp_value = regexp_or_wildcard_token->value;
    }
    PartType type = PartType::Regexp;
    // The comparison is by text, so on a pathname ":id([^\/]+?)" becomes the same part as ":id".
    // The value is then cleared, because both generators rebuild it from the options.
    if (regexp_value == segment_wildcard_regexp) {
      type = PartType::SegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexpValue) {
      type = PartType::FullWildcard;
      regexp_value.clear();
    }
    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else if (regexp_or_wildcard_token != nullptr) {
      name = std::to_string(next_numeric_name);
      ++next_numeric_name;
    }
    // Checked before the part is appended, since otherwise the name would be found in its own
    // part.
    if (is_a_duplicate_name(name)) return std::unexpected("duplicate group name \"" + name + "\"");
    auto encoded_prefix = (*encoding_callback)(prefix);
    if (!encoded_prefix) return std::unexpected(encoded_prefix.error());
    auto encoded_suffix = (*encoding_callback)(suffix);
    if (!encoded_suffix) return std::unexpected(encoded_suffix.error());
    part_list.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                             std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return {};
  }
};

std::string_view convert_a_modifier_to_a_string(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::ZeroOrMore:
      return "*";
    case PartModifier::Optional:
      return "?";
    case PartModifier::OneOrMore:
      return "+";
    case PartModifier::None:
      break;
  }
  return "";
}

}  // namespace

// Each pass of the loop consumes at least one token or returns an error, so it ends; reading the
// End token moves the index to the size of the list. Parts come out in source order.
std::expected<std::vector<Part>, std::string> parse_pattern_string(
    std::string_view input, const Options& options, const EncodingCallback& encoding_callback) {
  PatternParser parser;
  parser.encoding_callback = &encoding_callback;
  // Needed before the loop, because add_a_part compares regexp text against it.
  parser.segment_wildcard_regexp = generate_segment_wildcard_regexp(options);
  auto tokens = tokenize(input, TokenizePolicy::Strict);
  if (!tokens) return std::unexpected(tokens.error());
  parser.token_list = std::move(*tokens);

  while (parser.index < parser.token_list.size()) {
    // <prefix char><name><regexp><modifier>, each of them optional.
    const Token* char_token = parser.try_to_consume_a_token(TokenType::Char);
    // The character before a group is read ahead as a possible prefix. If no group follows, it is
    // used as fixed text further down.
    const Token* name_token = parser.try_to_consume_a_token(TokenType::Name);
    const Token* regexp_or_wildcard_token =
        parser.try_to_consume_a_regexp_or_wildcard_token(name_token);
    if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
      std::string prefix;
      if (char_token != nullptr) prefix = char_token->value;
      // Only the prefix code point may bind to the group. On a pathname "/a-:id" has "-" before
      // the name, so the text "/a-" becomes fixed and the group gets no prefix.
      if (!prefix.empty() && prefix != options.prefix_code_point) {
        parser.pending_fixed_value += prefix;
        prefix.clear();
      }
      if (auto r = parser.maybe_add_a_part_from_the_pending_fixed_value(); !r)
        return std::unexpected(r.error());
      const Token* modifier_token = parser.try_to_consume_a_modifier_token();
      if (auto r =
              parser.add_a_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token);
          !r)
        return std::unexpected(r.error());
      continue;
    }
    const Token* fixed_token = char_token;
    // An escaped character is tried after the group forms have failed, so it cannot become a
    // prefix: "\/:id" keeps its slash as fixed text.
    if (fixed_token == nullptr) fixed_token = parser.try_to_consume_a_token(TokenType::EscapedChar);
    if (fixed_token != nullptr) {
      parser.pending_fixed_value += fixed_token->value;
      continue;
    }
    // <open><char prefix><name><regexp><char suffix><close><modifier>
    const Token* open_token = parser.try_to_consume_a_token(TokenType::Open);
    if (open_token != nullptr) {
      std::string prefix = parser.consume_text();
      name_token = parser.try_to_consume_a_token(TokenType::Name);
      regexp_or_wildcard_token = parser.try_to_consume_a_regexp_or_wildcard_token(name_token);
      std::string suffix = parser.consume_text();
      // Braces do not nest: a second "{" inside a group is not a Close token and ends in this
      // error.
      if (auto r = parser.consume_a_required_token(TokenType::Close); !r)
        return std::unexpected(r.error());
      const Token* modifier_token = parser.try_to_consume_a_modifier_token();
      if (auto r = parser.add_a_part(prefix, name_token, regexp_or_wildcard_token, suffix,
                                     modifier_token);
          !r)
        return std::unexpected(r.error());
      continue;
    }
    // Neither text nor a group starts here, so the pattern must be over. A stray modifier, such as
    // the "+" in "a+", is refused by the End check.
    if (auto r = parser.maybe_add_a_part_from_the_pending_fixed_value(); !r)
      return std::unexpected(r.error());
    if (auto r = parser.consume_a_required_token(TokenType::End); !r)
      return std::unexpected(r.error());
  }
  return std::move(parser.part_list);
}

// The lazy "+?" takes as few characters as the rest of the pattern allows. For the delimiter "/"
// the result is "[^\/]+?".
std::string generate_segment_wildcard_regexp(const Options& options) {
  return "[^" + escape_regexp_string(options.delimiter_code_point) + "]+?";
}

// Works byte by byte, which suits UTF-8: the escaped characters are ASCII and do not occur inside
// a multi-byte sequence.
std::string escape_regexp_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    switch (c) {
      case '.':
      case '+':
      case '*':
      case '?':
      case '^':
      case '$':
      case '{':
      case '}':
      case '(':
      case ')':
      case '[':
      case ']':
      case '|':
      case '/':
      case '\\':
        result.push_back('\\');
        break;
      default:
        break;
    }
    result.push_back(c);
  }
  return result;
}

// Escapes what the pattern syntax would read as a group or modifier, so "a:b" becomes "a\:b"; dots
// and slashes stay as they are.
std::string escape_pattern_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    switch (c) {
      case '+':
      case '*':
      case '?':
      case ':':
      case '{':
      case '}':
      case '(':
      case ')':
      case '\\':
        result.push_back('\\');
        break;
      default:
        break;
    }
    result.push_back(c);
  }
  return result;
}

// Each part other than fixed text adds one name and opens one capturing group, so names and
// generated groups keep the same order. The pathname "/:id" gives "^(?:\/([^\/]+?))$" and the list
// {"id"}; the anchors make the whole component match.
std::pair<std::string, std::vector<std::string>> generate_regular_expression_and_name_list(
    const std::vector<Part>& part_list, const Options& options) {
  std::string result = "^";
  std::vector<std::string> name_list;
  for (const Part& part : part_list) {
    const std::string_view modifier = convert_a_modifier_to_a_string(part.modifier);
    if (part.type == PartType::FixedText) {
      if (part.modifier == PartModifier::None) {
        result += escape_regexp_string(part.value);
      } else {
        // (?:<fixed text>)<modifier>
        result += "(?:";
        // Without the wrapping group, a modifier on "foo" would apply to its last letter alone.
        result += escape_regexp_string(part.value);
        result += ")";
        result += modifier;
      }
      continue;
    }
    name_list.push_back(part.name);
    std::string regexp_value = part.value;
    if (part.type == PartType::SegmentWildcard) {
      regexp_value = generate_segment_wildcard_regexp(options);
    } else if (part.type == PartType::FullWildcard) {
      regexp_value = kFullWildcardRegexpValue;
    }
    if (part.prefix.empty() && part.suffix.empty()) {
      if (part.modifier == PartModifier::None || part.modifier == PartModifier::Optional) {
        // (<regexp value>)<modifier>
        result += "(" + regexp_value + ")";
        result += modifier;
      } else {
        // ((?:<regexp value>)<modifier>)
        result += "((?:" + regexp_value + ")";
        result += modifier;
        result += ")";
      }
      continue;
    }
    if (part.modifier == PartModifier::None || part.modifier == PartModifier::Optional) {
      // (?:<prefix>(<regexp value>)<suffix>)<modifier>
      result += "(?:" + escape_regexp_string(part.prefix) + "(" + regexp_value + ")" +
                escape_regexp_string(part.suffix) + ")";
      result += modifier;
      continue;
    }
    // (?:<prefix>((?:<regexp value>)(?:<suffix><prefix>(?:<regexp value>))*)<suffix>)?
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix +
              "(?:" + regexp_value + "))*)" + suffix + ")";
    // Zero repetitions also drop the prefix and suffix, so the whole group becomes optional.
    if (part.modifier == PartModifier::ZeroOrMore) result += "?";
  }
  result += "$";
  return {std::move(result), std::move(name_list)};
}

// Writes the shortest forms it can and adds braces where the neighbours would otherwise make the
// text parse into different parts.
std::string generate_pattern_string(const std::vector<Part>& part_list, const Options& options) {
  std::string result;
  for (std::size_t index = 0; index < part_list.size(); ++index) {
    const Part& part = part_list[index];
    const Part* previous_part = index > 0 ? &part_list[index - 1] : nullptr;
    const Part* next_part = index + 1 < part_list.size() ? &part_list[index + 1] : nullptr;
    if (part.type == PartType::FixedText) {
      if (part.modifier == PartModifier::None) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += "{" + escape_pattern_string(part.value) + "}";
      result += convert_a_modifier_to_a_string(part.modifier);
      continue;
    }
    // Names that begin with a digit were assigned by the parser and are not written out.
    const bool custom_name = !part.name.empty() && !is_ascii_digit(part.name[0]);
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix_code_point);
    // Text right after a name could extend it: group "id" followed by "x" must be "{:id}x", as
    // ":idx" is another name. Likewise an unnamed group after it would be read as its regexp or
    // modifier.
    if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
        part.modifier == PartModifier::None && next_part != nullptr && next_part->prefix.empty() &&
        next_part->suffix.empty()) {
      if (next_part->type == PartType::FixedText) {
        needs_grouping = !next_part->value.empty() &&
                         is_valid_name_code_point(first_code_point(next_part->value), false);
      } else {
        needs_grouping = !next_part->name.empty() && is_ascii_digit(next_part->name[0]);
      }
    }
    // Keeps a fixed slash out of the group: "{/}:id" on a pathname is written "/{:id}", because
    // "/:id" would make the slash a prefix.
    if (!needs_grouping && part.prefix.empty() && previous_part != nullptr &&
        previous_part->type == PartType::FixedText && !previous_part->value.empty() &&
        !options.prefix_code_point.empty() &&
        previous_part->value.back() == options.prefix_code_point[0]) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::Regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::SegmentWildcard && !custom_name) {
      result += "(" + generate_segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::FullWildcard) {
      // "*" is used where it cannot be taken for the modifier of the group before it; otherwise
      // the wildcard is written "(.*)".
      if (!custom_name && (previous_part == nullptr || previous_part->type == PartType::FixedText ||
                           previous_part->modifier != PartModifier::None || needs_grouping ||
                           !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(";
        result += kFullWildcardRegexpValue;
        result += ")";
      }
    }
    // Inside braces the suffix follows the name directly, so a backslash ends the name: "{:id\x}"
    // and not "{:idx}".
    if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += convert_a_modifier_to_a_string(part.modifier);
  }
  return result;
}

}  // namespace vumak::url::pattern
