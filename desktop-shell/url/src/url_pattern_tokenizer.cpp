// URL Pattern: tokenizing a pattern string.
#include <unicode/uchar.h>

#include "url_pattern_internal.h"
#include "vumak/url/unicode.h"

namespace vumak::url::pattern {

namespace detail {

// The result is at least 1, which lets a scanner that adds it to its position always move forward,
// even over malformed bytes.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
  // A byte that starts no well-formed character reads as U+FFFD, one byte long.
  const std::size_t len = text::decode_utf8(s, i, cp);
  if (len != 0) return len;
  cp = 0xFFFD;
  return 1;
}

// Picks the shortest UTF-8 form by range. U+20AC falls in the three-byte branch: 0xE0 | 2 gives
// E2, then the middle and low six bits give 82 and AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string to_scalar_value_string(std::string_view s) { return text::to_valid_utf8(s); }

}  // namespace detail

bool is_valid_name_code_point(char32_t cp, bool first) {
  if (cp == U'$') return true;
  // The underscore needs its own test here because ID_Start leaves it out, while ID_Continue
  // includes it. Digits are only in ID_Continue, so a name can contain them but not begin with
  // one.
  if (first) return cp == U'_' || u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ID_START);
  return cp == 0x200C || cp == 0x200D ||
         u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ID_CONTINUE);
}

namespace {

bool is_ascii(char32_t cp) { return cp <= 0x7F; }

// The tokenizer struct of the standard. Positions are byte offsets into the input.
struct Tokenizer {
  // A view, so the caller's bytes must outlive the tokenizer. The tokens hold their own copies of
  // their values.
  std::string_view input;
  TokenizePolicy policy = TokenizePolicy::Strict;
  std::vector<Token> token_list;
  // Start of the token being built. Only add_a_token moves it, so look-ahead can run on without
  // losing the token's start.
  std::size_t index = 0;
  // Offset just past the code point decoded last. Look-ahead moves it freely, so it may lie beyond
  // the end of the token that is finally added.
  std::size_t next_index = 0;
  char32_t code_point = 0;

  void get_the_next_code_point() {
    next_index += detail::decode_utf8(input, next_index, code_point);
  }

  void seek_and_get_the_next_code_point(std::size_t i) {
    next_index = i;
    get_the_next_code_point();
  }

  void add_a_token(TokenType type, std::size_t next_position, std::size_t value_position,
                   std::size_t value_length) {
    // The token must take the old index before the line below moves it, since it records where its
    // syntax starts, not where its value starts.
    token_list.push_back(
        Token{type, index, std::string(input.substr(value_position, value_length))});
    index = next_position;
  }

  void add_a_token_with_default_length(TokenType type, std::size_t next_position,
                                       std::size_t value_position) {
    add_a_token(type, next_position, value_position, next_position - value_position);
  }

  void add_a_token_with_default_position_and_length(TokenType type) {
    add_a_token_with_default_length(type, next_index, index);
  }

  // Under Strict this returns an error that ends tokenizing. Otherwise it adds an InvalidChar
  // token, moves index to next_position and reports success, so the caller must go on with the
  // outer loop and add no second token.
  std::expected<void, std::string> process_a_tokenizing_error(std::size_t next_position,
                                                              std::size_t value_position) {
    if (policy == TokenizePolicy::Strict) {
      return std::unexpected("invalid pattern syntax at offset " + std::to_string(value_position));
    }
    add_a_token_with_default_length(TokenType::InvalidChar, next_position, value_position);
    return {};
  }

  // The index of the last code point of the input, as a byte offset.
  bool is_last_code_point(std::size_t position) const {
    // Decodes into a local so that code_point and next_index keep their values for the caller.
    char32_t cp = 0;
    return position + detail::decode_utf8(input, position, cp) == input.size();
  }
};

}  // namespace

std::expected<std::vector<Token>, std::string> tokenize(std::string_view input,
                                                        TokenizePolicy policy) {
  Tokenizer tokenizer;
  tokenizer.input = input;
  tokenizer.policy = policy;
  // Each pass either returns an error or adds one token ending past index, so the loop terminates.
  while (tokenizer.index < input.size()) {
    tokenizer.seek_and_get_the_next_code_point(tokenizer.index);
    const char32_t cp = tokenizer.code_point;

    if (cp == U'*') {
      tokenizer.add_a_token_with_default_position_and_length(TokenType::Asterisk);
      continue;
    }
    if (cp == U'+' || cp == U'?') {
      tokenizer.add_a_token_with_default_position_and_length(TokenType::OtherModifier);
      continue;
    }
    if (cp == U'\\') {
      if (tokenizer.is_last_code_point(tokenizer.index)) {
        if (auto r = tokenizer.process_a_tokenizing_error(tokenizer.next_index, tokenizer.index);
            !r)
          return std::unexpected(r.error());
        continue;
      }
      // The value starts after the backslash while the token's index stays on it: "\*" at offset 0
      // gives the value "*", index 0, and scanning resumes at 2.
      const std::size_t escaped_index = tokenizer.next_index;
      tokenizer.get_the_next_code_point();
      tokenizer.add_a_token_with_default_length(TokenType::EscapedChar, tokenizer.next_index,
                                                escaped_index);
      continue;
    }
    if (cp == U'{') {
      tokenizer.add_a_token_with_default_position_and_length(TokenType::Open);
      continue;
    }
    if (cp == U'}') {
      tokenizer.add_a_token_with_default_position_and_length(TokenType::Close);
      continue;
    }
    if (cp == U':') {
      std::size_t name_position = tokenizer.next_index;
      const std::size_t name_start = name_position;
      while (name_position < input.size()) {
        tokenizer.seek_and_get_the_next_code_point(name_position);
        const bool first_code_point = name_position == name_start;
        // The rejected code point has already been decoded, so next_index is past it.
        // name_position still marks the true end of the name.
        if (!is_valid_name_code_point(tokenizer.code_point, first_code_point)) break;
        name_position = tokenizer.next_index;
      }
      if (name_position <= name_start) {
        if (auto r = tokenizer.process_a_tokenizing_error(name_start, tokenizer.index); !r)
          return std::unexpected(r.error());
        continue;
      }
      // For ":id/" at offset 0, name_start is 1 and name_position is 3, giving the value "id" and
      // leaving "/" for the next pass.
      tokenizer.add_a_token_with_default_length(TokenType::Name, name_position, name_start);
      continue;
    }
    if (cp == U'(') {
      // Counts open parentheses, including the one just read. The group ends when it returns to
      // zero.
      int depth = 1;
      std::size_t regexp_position = tokenizer.next_index;
      const std::size_t regexp_start = regexp_position;
      // A break leaves only the inner loop, so this flag tells the code after it that an
      // InvalidChar token was already added.
      bool error = false;
      while (regexp_position < input.size()) {
        tokenizer.seek_and_get_the_next_code_point(regexp_position);
        if (!is_ascii(tokenizer.code_point)) {
          // The error token spans just the "(", as scanning resumes at regexp_start. Under a
          // lenient policy the group's contents are then tokenized again as ordinary pattern text.
          if (auto r = tokenizer.process_a_tokenizing_error(regexp_start, tokenizer.index); !r)
            return std::unexpected(r.error());
          error = true;
          break;
        }
        if (regexp_position == regexp_start && tokenizer.code_point == U'?') {
          if (auto r = tokenizer.process_a_tokenizing_error(regexp_start, tokenizer.index); !r)
            return std::unexpected(r.error());
          error = true;
          break;
        }
        if (tokenizer.code_point == U'\\') {
          if (tokenizer.is_last_code_point(regexp_position)) {
            if (auto r = tokenizer.process_a_tokenizing_error(regexp_start, tokenizer.index); !r)
              return std::unexpected(r.error());
            error = true;
            break;
          }
          // Consumes the escaped character together with its backslash, so "\)" or "\(" leaves
          // depth unchanged.
          tokenizer.get_the_next_code_point();
          if (!is_ascii(tokenizer.code_point)) {
            if (auto r = tokenizer.process_a_tokenizing_error(regexp_start, tokenizer.index); !r)
              return std::unexpected(r.error());
            error = true;
            break;
          }
          regexp_position = tokenizer.next_index;
          continue;
        }
        if (tokenizer.code_point == U')') {
          --depth;
          if (depth == 0) {
            regexp_position = tokenizer.next_index;
            break;
          }
        } else if (tokenizer.code_point == U'(') {
          ++depth;
          // A final "(" can never be closed, and this check also keeps the read below from running
          // past the input.
          if (tokenizer.is_last_code_point(regexp_position)) {
            if (auto r = tokenizer.process_a_tokenizing_error(regexp_start, tokenizer.index); !r)
              return std::unexpected(r.error());
            error = true;
            break;
          }
          const std::size_t temporary_position = tokenizer.next_index;
          tokenizer.get_the_next_code_point();
          // A nested group must begin with "(?", so "(a(?:b))" is accepted and "(a(b))" is an
          // error.
          if (tokenizer.code_point != U'?') {
            if (auto r = tokenizer.process_a_tokenizing_error(regexp_start, tokenizer.index); !r)
              return std::unexpected(r.error());
            error = true;
            break;
          }
          // Steps back to the "?" so that the next pass scans it normally.
          tokenizer.next_index = temporary_position;
        }
        regexp_position = tokenizer.next_index;
      }
      if (error) continue;
      // The input ran out before the group was closed.
      if (depth != 0) {
        if (auto r = tokenizer.process_a_tokenizing_error(regexp_start, tokenizer.index); !r)
          return std::unexpected(r.error());
        continue;
      }
      // Leaves out the closing parenthesis: for "(ab)" at offset 0, 4 - 1 - 1 = 2. For "()" the
      // result is 0, which is rejected below.
      const std::size_t regexp_length = regexp_position - regexp_start - 1;
      if (regexp_length == 0) {
        if (auto r = tokenizer.process_a_tokenizing_error(regexp_start, tokenizer.index); !r)
          return std::unexpected(r.error());
        continue;
      }
      // The length is passed explicitly because the value stops one byte before the position where
      // scanning resumes.
      tokenizer.add_a_token(TokenType::Regexp, regexp_position, regexp_start, regexp_length);
      continue;
    }
    // The value is copied from the input, so a malformed byte is kept as it is, not as U+FFFD.
    tokenizer.add_a_token_with_default_position_and_length(TokenType::Char);
  }
  // Closes every successful list with an empty-valued token at input.size(). Empty input yields
  // this token alone.
  tokenizer.add_a_token_with_default_length(TokenType::End, tokenizer.index, tokenizer.index);
  // A member of a local is not moved implicitly on return, so without std::move the whole vector
  // would be copied.
  return std::move(tokenizer.token_list);
}

}  // namespace vumak::url::pattern
