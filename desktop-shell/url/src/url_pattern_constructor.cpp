// URL Pattern: the constructor string parser, which splits a pattern written as one URL-like
// string into its components.
#include "url_pattern_internal.h"

namespace vumak::url {

namespace {

using pattern::Token;
using pattern::TokenType;

// The constructor string parser struct of the standard, with its states in the standard's order.
struct ConstructorStringParser {
  // Protocol, Username, Password and the states from Hostname to Hash collect text for a
  // component. Init and Authority just look ahead: they scan until it is clear what the text is,
  // then go back and have it read again in another state.
  enum class State : std::uint8_t {
    Init,
    Protocol,
    Authority,
    Username,
    Password,
    Hostname,
    Port,
    Pathname,
    Search,
    Hash,
    Done,
  };

  // A view, so the string behind it must outlive the parser. The index of a token is an offset
  // into this text.
  std::string_view input;
  std::vector<Token> token_list;
  UrlPatternInit result;
  // A position in token_list, not an offset in input; make_a_component_string converts it.
  std::size_t component_start = 0;
  std::size_t token_index = 0;
  // The step taken at the end of a loop turn. It is set to 1 at the start of each turn, and to 0
  // by change_state and rewind, which have already put token_index on the token to read next.
  std::size_t token_increment = 1;
  std::size_t group_depth = 0;
  int hostname_ipv6_bracket_depth = 0;
  // Raised at the end of the protocol. It sends patterns without "//" to the authority and makes
  // "/" the pathname when none is written.
  bool protocol_matches_a_special_scheme_flag = false;
  State state = State::Init;

  // Gives nullptr for Init, Authority and Done, which own no component. change_state rules these
  // out before it dereferences the pointer.
  std::optional<std::string>* field(State s) {
    switch (s) {
      case State::Protocol:
        return &result.protocol;
      case State::Username:
        return &result.username;
      case State::Password:
        return &result.password;
      case State::Hostname:
        return &result.hostname;
      case State::Port:
        return &result.port;
      case State::Pathname:
        return &result.pathname;
      case State::Search:
        return &result.search;
      case State::Hash:
        return &result.hash;
      default:
        return nullptr;
    }
  }

  // Stores the text of the state being left, then moves past `skip` delimiter tokens to where the
  // next component starts. The text must be taken first, since it is measured from the old
  // component_start to the current token.
  void change_state(State new_state, std::size_t skip) {
    if (state != State::Init && state != State::Authority && state != State::Done) {
      *field(state) = make_a_component_string();
    }
    if (state != State::Init && new_state != State::Done) {
      const bool from_before_hostname = state == State::Protocol || state == State::Authority ||
                                        state == State::Username || state == State::Password;
      const bool from_before_pathname =
          from_before_hostname || state == State::Hostname || state == State::Port;
      if (from_before_hostname &&
          (new_state == State::Port || new_state == State::Pathname || new_state == State::Search ||
           new_state == State::Hash) &&
          !result.hostname) {
        // Reached by patterns such as "data:foo", which go from Protocol straight to Pathname.
        result.hostname = "";
      }
      if (from_before_pathname && (new_state == State::Search || new_state == State::Hash) &&
          !result.pathname) {
        // A URL with a special scheme has at least "/" as its path, so an empty pathname would not
        // match one.
        result.pathname = protocol_matches_a_special_scheme_flag ? "/" : "";
      }
      if ((from_before_pathname || state == State::Pathname) && new_state == State::Hash &&
          !result.search) {
        result.search = "";
      }
    }
    state = new_state;
    token_index += skip;
    component_start = token_index;
    // token_index is already on the first token of the new component; a step of 1 would skip it.
    token_increment = 0;
  }

  void rewind() {
    token_index = component_start;
    token_increment = 0;
  }

  // Unlike change_state this stores nothing, because the tokens since component_start are about to
  // be read again in the new state.
  void rewind_and_set_state(State s) {
    rewind();
    state = s;
  }

  const Token& get_a_safe_token(std::size_t index) const {
    // An index past the end yields the last token, which lets next_is_authority_slashes look two
    // tokens ahead near the end of the input. The list must not be empty.
    if (index < token_list.size()) return token_list[index];
    return token_list.back();  // the "end" token
  }

  bool is_a_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = get_a_safe_token(index);
    if (token.value != value) return false;
    // The text alone is not enough: a Regexp or Name token with the same text is pattern syntax,
    // not a delimiter. Invalid characters can occur because the input is tokenized leniently.
    return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
           token.type == TokenType::InvalidChar;
  }

  bool is_a_protocol_suffix() const { return is_a_non_special_pattern_char(token_index, ":"); }

  bool next_is_authority_slashes() const {
    return is_a_non_special_pattern_char(token_index + 1, "/") &&
           is_a_non_special_pattern_char(token_index + 2, "/");
  }

  bool is_an_identity_terminator() const { return is_a_non_special_pattern_char(token_index, "@"); }
  bool is_a_password_prefix() const { return is_a_non_special_pattern_char(token_index, ":"); }
  bool is_a_port_prefix() const { return is_a_non_special_pattern_char(token_index, ":"); }
  bool is_a_pathname_start() const { return is_a_non_special_pattern_char(token_index, "/"); }

  // A "?" can also be a modifier that makes the part before it optional. In "/:id?x" it follows a
  // name and belongs to it, while in "/a?x" it follows a plain character and starts the search. A
  // "?" with one of the character token types starts a search whatever precedes it.
  bool is_a_search_prefix() const {
    if (is_a_non_special_pattern_char(token_index, "?")) return true;
    if (token_list[token_index].value != "?") return false;
    // Nothing stands before the first token, so it cannot be a modifier; this also keeps the
    // subtraction below from wrapping around.
    if (token_index == 0) return true;
    const Token& previous_token = get_a_safe_token(token_index - 1);
    return previous_token.type != TokenType::Name && previous_token.type != TokenType::Regexp &&
           previous_token.type != TokenType::Close && previous_token.type != TokenType::Asterisk;
  }

  bool is_a_hash_prefix() const { return is_a_non_special_pattern_char(token_index, "#"); }
  bool is_a_group_open() const { return token_list[token_index].type == TokenType::Open; }
  bool is_a_group_close() const { return token_list[token_index].type == TokenType::Close; }
  bool is_an_ipv6_open() const { return is_a_non_special_pattern_char(token_index, "["); }
  bool is_an_ipv6_close() const { return is_a_non_special_pattern_char(token_index, "]"); }

  std::string make_a_component_string() const {
    const Token& token = token_list[token_index];
    const std::size_t component_start_input_index = get_a_safe_token(component_start).index;
    const std::size_t end_index = token.index;
    return std::string(
        input.substr(component_start_input_index, end_index - component_start_input_index));
  }

  std::expected<void, std::string> compute_protocol_matches_a_special_scheme_flag() {
    const std::string protocol_string = make_a_component_string();
    // The protocol may itself be a pattern, such as "http{s}?", so it is compiled and tested
    // against the special schemes instead of being compared as text.
    auto protocol_component = pattern::detail::compile_component(
        protocol_string, pattern::detail::canonicalize_protocol, pattern::default_options());
    if (!protocol_component) return std::unexpected(protocol_component.error());
    if (pattern::detail::protocol_component_matches_special_scheme(*protocol_component)) {
      protocol_matches_a_special_scheme_flag = true;
    }
    return {};
  }
};

}  // namespace

std::expected<UrlPatternInit, std::string> parse_constructor_string(std::string_view raw_input) {
  using State = ConstructorStringParser::State;
  // This local copy backs the parser's view and must stay alive until the loop is done.
  const std::string input = pattern::detail::to_scalar_value_string(raw_input);
  ConstructorStringParser parser;
  parser.input = input;
  auto tokens = pattern::tokenize(input, pattern::TokenizePolicy::Lenient);
  if (!tokens) return std::unexpected(tokens.error());
  parser.token_list = std::move(*tokens);

  while (parser.token_index < parser.token_list.size()) {
    parser.token_increment = 1;
    if (parser.token_list[parser.token_index].type == TokenType::End) {
      // The input ended without a protocol suffix, so reading restarts at the first token. "#" and
      // "?" are skipped as delimiters, but a pathname keeps its first token, hence the skip of 0.
      if (parser.state == State::Init) {
        // No protocol: a relative pattern, which begins with a pathname, a search or a hash.
        parser.rewind();
        if (parser.is_a_hash_prefix()) {
          parser.change_state(State::Hash, 1);
        } else if (parser.is_a_search_prefix()) {
          parser.change_state(State::Search, 1);
        } else {
          parser.change_state(State::Pathname, 0);
        }
        parser.token_index += parser.token_increment;
        continue;
      }
      if (parser.state == State::Authority) {
        // No "@" came, so there is no username or password.
        parser.rewind_and_set_state(State::Hostname);
        parser.token_index += parser.token_increment;
        continue;
      }
      // Stores the component that runs up to the end of the input.
      parser.change_state(State::Done, 0);
      break;
    }
    // Component boundaries never lie inside "{ ... }".
    if (parser.is_a_group_open()) {
      ++parser.group_depth;
      parser.token_index += parser.token_increment;
      continue;
    }
    if (parser.group_depth > 0) {
      if (parser.is_a_group_close()) {
        // When the outermost group closes, control falls through to the switch, where "}" matches
        // no delimiter and is stepped over.
        --parser.group_depth;
      } else {
        parser.token_index += parser.token_increment;
        continue;
      }
    }
    switch (parser.state) {
      case State::Init:
        // The ":" proves that a protocol exists; the Protocol state then starts over and stops at
        // the same token. In "/foo/:id" the colon belongs to a name token, so the pattern stays
        // relative.
        if (parser.is_a_protocol_suffix()) parser.rewind_and_set_state(State::Protocol);
        break;
      case State::Protocol:
        if (parser.is_a_protocol_suffix()) {
          // Must run before change_state, which moves the range it reads and uses the flag.
          if (auto r = parser.compute_protocol_matches_a_special_scheme_flag(); !r)
            return std::unexpected(r.error());
          State next_state = State::Pathname;
          std::size_t skip = 1;
          if (parser.next_is_authority_slashes()) {
            next_state = State::Authority;
            // Skips ":" and both slashes. With a special scheme and no slashes just the ":" is
            // skipped, and the authority is still read; other schemes, as in "data:foo", go on
            // with the pathname.
            skip = 3;
          } else if (parser.protocol_matches_a_special_scheme_flag) {
            next_state = State::Authority;
          }
          parser.change_state(next_state, skip);
        }
        break;
      case State::Authority:
        // Whether a ":" begins a password or a port depends on an "@" further on, so the scan
        // looks for "@" before the authority ends and then goes back.
        if (parser.is_an_identity_terminator()) {
          parser.rewind_and_set_state(State::Username);
        } else if (parser.is_a_pathname_start() || parser.is_a_search_prefix() ||
                   parser.is_a_hash_prefix()) {
          parser.rewind_and_set_state(State::Hostname);
        }
        break;
      case State::Username:
        if (parser.is_a_password_prefix()) {
          parser.change_state(State::Password, 1);
        } else if (parser.is_an_identity_terminator()) {
          // No ":" was seen, so the password stays unset.
          parser.change_state(State::Hostname, 1);
        }
        break;
      case State::Password:
        // A further ":" is part of the password.
        if (parser.is_an_identity_terminator()) parser.change_state(State::Hostname, 1);
        break;
      case State::Hostname:
        if (parser.is_an_ipv6_open()) {
          ++parser.hostname_ipv6_bracket_depth;
        } else if (parser.is_an_ipv6_close()) {
          // Colons inside brackets, as in "[::1]", belong to the address; a port can start only at
          // depth 0.
          --parser.hostname_ipv6_bracket_depth;
        } else if (parser.is_a_port_prefix() && parser.hostname_ipv6_bracket_depth == 0) {
          parser.change_state(State::Port, 1);
        } else if (parser.is_a_pathname_start()) {
          // The skip is 0 because the "/" is part of the pathname, unlike the "?" and "#" below.
          parser.change_state(State::Pathname, 0);
        } else if (parser.is_a_search_prefix()) {
          parser.change_state(State::Search, 1);
        } else if (parser.is_a_hash_prefix()) {
          parser.change_state(State::Hash, 1);
        }
        break;
      case State::Port:
        if (parser.is_a_pathname_start()) {
          parser.change_state(State::Pathname, 0);
        } else if (parser.is_a_search_prefix()) {
          parser.change_state(State::Search, 1);
        } else if (parser.is_a_hash_prefix()) {
          parser.change_state(State::Hash, 1);
        }
        break;
      case State::Pathname:
        if (parser.is_a_search_prefix()) {
          parser.change_state(State::Search, 1);
        } else if (parser.is_a_hash_prefix()) {
          parser.change_state(State::Hash, 1);
        }
        break;
      case State::Search:
        // A second "?" is ordinary search text.
        if (parser.is_a_hash_prefix()) parser.change_state(State::Hash, 1);
        break;
      case State::Hash:
        break;
      case State::Done:
        break;  // never reached: the loop ends on entering it
    }
    parser.token_index += parser.token_increment;
  }
  // A hostname without a port means the default port; "*" must be written to allow any.
  if (parser.result.hostname && !parser.result.port) parser.result.port = "";
  // The components are strings of their own, so the result stays valid after the local input is
  // gone. The move is written out because a member of a local is not moved implicitly.
  return std::move(parser.result);
}

}  // namespace vumak::url
