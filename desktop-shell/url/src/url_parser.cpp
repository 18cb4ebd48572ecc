// The basic URL parser: the URL Standard's state machine, one case per state in its order.
//
// The input is walked as UTF-8 bytes rather than code points. Every decision the machine makes is
// about ASCII code points, and every non-ASCII code point is percent-encoded byte by byte, so the
// two walks give the same URL; the pointer and the buffer's length then both count bytes.
#include <algorithm>
#include <cstddef>
#include <utility>

#include "host.h"
#include "percent_encoding.h"
#include "url_utf8.h"
#include "vumak/url/url.h"

namespace vumak::url {
namespace {

constexpr int kEof = -1;

constexpr bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr char ascii_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}
constexpr bool is_c0_control_or_space(char ch) { return static_cast<unsigned char>(ch) <= 0x20; }
constexpr bool is_ascii_tab_or_newline(char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; }

bool iequals(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

// Accepts "C|" as well as "C:"; the path state rewrites the first to the second when it stores the
// first segment of a file URL.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// The pair counts only when it is the whole text or a delimiter follows: "C:/x" and "C|" pass,
// "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool is_single_dot_segment(std::string_view s) { return s == "." || iequals(s, "%2e"); }

// Each dot may be written as "%2e" in either letter case, so ".%2E" counts too.
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Shortens a URL's path.
void shorten(Url& url) {
  // A lone drive letter stays, so ".." cannot climb above it: the file path /C:/../x becomes
  // /C:/x.
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path.front())) {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

// Runs the state machine over one input and writes straight into url_. Each round of run() reads
// c(), lets the current state act and then moves pointer_ on by one, so a state that leaves its
// character to the next state steps back first. buffer_ collects the scheme, credentials, host,
// port or path segment in progress; query, fragment and opaque path text goes directly into the
// URL. With a state override the run starts in that state, on a URL that already has content. An
// object is good for one run, as its flags and pointer are not reset.
class Parser {
 public:
  Parser(std::string_view input, const Url* base, Url& url, std::optional<State> state_override)
      : input_(input),
        base_(base),
        url_(url),
        state_override_(state_override),
        state_(state_override.value_or(State::SchemeStart)) {
    // Under an override url_ already has its scheme, and most of those runs never call set_scheme.
    special_ = url_.is_special();
    buffer_.reserve(input.size());
  }

  std::expected<void, ParseError> run();

 private:
  // pointer_ is -1 after a step back from the first byte and equals the size in the last round;
  // both give kEof.
  int c() const {
    return pointer_ >= 0 && static_cast<std::size_t>(pointer_) < input_.size()
               ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)])
               : kEof;
  }
  // True when the round just finished saw the end of input. If that round stepped back, this is
  // false, so the next state gets its own round with c == kEof. At pointer_ -1 it compares 0 with
  // the size, so even empty input reaches the next state.
  bool at_eof() const { return static_cast<std::size_t>(pointer_ + 1) > input_.size(); }
  // Whether `remaining`, the input after c, starts with `ch`.
  bool remaining_starts_with(char ch) const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return pointer_ >= 0 && next < input_.size() && input_[next] == ch;
  }
  // The code point substring from the pointer to the end of the input.
  std::string_view rest() const {
    return input_.substr(std::min(static_cast<std::size_t>(pointer_), input_.size()));
  }
  void set_scheme(std::string scheme) {
    // The scheme and special_ must change together; a stale flag would misjudge backslashes, empty
    // hosts and the kind of host to parse.
    url_.scheme = std::move(scheme);
    special_ = url_.is_special();
  }
  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }
  void copy_path_from_base() {
    url_.path = base_->path;
    url_.has_opaque_path = base_->has_opaque_path;
  }
  bool is_path_separator(int ch) const { return ch == '/' || (special_ && ch == '\\'); }

  // c and the run of code points after it that `plain` accepts; c must be one it accepts. A state
  // takes such a run at once, as processing it code point by code point would, and leaves the
  // pointer on its last code point.
  template <typename Plain>
  std::string_view take_run(Plain plain) {
    const auto start = static_cast<std::size_t>(pointer_);
    // The byte at `start` is taken untested, so callers must have ruled out kEof and their
    // delimiters.
    std::size_t end = start + 1;
    while (end < input_.size() && plain(static_cast<unsigned char>(input_[end]))) ++end;
    pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
    return input_.substr(start, end - start);
  }

  // input_, base_ and url_ refer to objects of the caller, which must outlive run(). base_ may be
  // null.
  std::string_view input_;
  const Url* base_;
  Url& url_;
  std::optional<State> state_override_;
  State state_;
  bool special_ = false;
  std::string buffer_;
  bool at_sign_seen_ = false;
  // While this is set, ':' belongs to a bracketed IPv6 address and does not start the port.
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  std::ptrdiff_t pointer_ = 0;
};

std::expected<void, ParseError> Parser::run() {
  using detail::encode_table;
  const detail::EncodeTable& path_set = encode_table(EncodeSet::Path);
  const detail::EncodeTable& userinfo_set = encode_table(EncodeSet::Userinfo);
  const detail::EncodeTable& c0_control_set = encode_table(EncodeSet::C0Control);
  const detail::EncodeTable& fragment_set = encode_table(EncodeSet::Fragment);
  const detail::EncodeTable& query_set = encode_table(EncodeSet::Query);
  const detail::EncodeTable& special_query_set = encode_table(EncodeSet::SpecialQuery);
  const bool has_override = state_override_.has_value();

  for (;; ++pointer_) {
    const int c = this->c();
    switch (state_) {
      case State::SchemeStart:
        if (is_ascii_alpha(c)) {
          buffer_.push_back(ascii_lower(c));
          state_ = State::Scheme;
        } else if (!has_override) {
          state_ = State::NoScheme;
          // NoScheme reads the same character again; on empty input pointer_ goes to -1 and comes
          // back to 0.
          --pointer_;
        } else {
          return std::unexpected(ParseError::InvalidScheme);
        }
        break;

      case State::Scheme:
        if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
          buffer_.push_back(ascii_lower(c));
        } else if (c == ':') {
          if (has_override) {
            const bool buffer_special = is_special_scheme(buffer_);
            // An override may not cross between special and non-special schemes: http can become
            // https, but not "a".
            if (special_ != buffer_special) return std::unexpected(ParseError::Unchanged);
            if ((url_.includes_credentials() || url_.port) && buffer_ == "file") {
              return std::unexpected(ParseError::Unchanged);
            }
            // Among the special schemes only file may have an empty host, so leaving file here
            // would produce a URL that the host state rejects.
            if (url_.scheme == "file" && url_.host && url_.host->empty()) {
              return std::unexpected(ParseError::Unchanged);
            }
          }
          set_scheme(std::move(buffer_));
          if (has_override) {
            // Port 443 on an http URL becomes the default once the scheme is https, and a default
            // port is stored as none.
            if (url_.port && url_.port == default_port(url_.scheme)) url_.port.reset();
            return {};
          }
          // A moved-from string has unspecified content, so it is cleared before a later state
          // appends to it.
          buffer_.clear();
          if (url_.scheme == "file") {
            state_ = State::File;
          } else if (special_ && base_ != nullptr && base_->scheme == url_.scheme) {
            state_ = State::SpecialRelativeOrAuthority;
          } else if (special_) {
            state_ = State::SpecialAuthoritySlashes;
          } else if (remaining_starts_with('/')) {
            state_ = State::PathOrAuthority;
            ++pointer_;
          } else {
            // No slash follows the scheme, as in "mailto:x", so the path is a single string that
            // is not split at '/'.
            url_.has_opaque_path = true;
            url_.path.assign(1, std::string{});
            state_ = State::OpaquePath;
          }
        } else if (!has_override) {
          // The text so far was no scheme: in "ab/c" no ':' follows the scheme characters, so
          // everything is read again as a relative reference.
          buffer_.clear();
          state_ = State::NoScheme;
          pointer_ = -1;  // start over from the first code point
        } else {
          return std::unexpected(ParseError::InvalidScheme);
        }
        break;

      case State::NoScheme:
        // An opaque path has no segments to resolve against, so such a base accepts only a
        // fragment like "#x".
        if (base_ == nullptr || (base_->has_opaque_path && c != '#')) {
          return std::unexpected(ParseError::MissingSchemeNonRelativeUrl);
        } else if (base_->has_opaque_path && c == '#') {
          set_scheme(base_->scheme);
          copy_path_from_base();
          url_.query = base_->query;
          url_.fragment.emplace();
          state_ = State::Fragment;
        } else if (base_->scheme != "file") {
          state_ = State::Relative;
          --pointer_;
        } else {
          state_ = State::File;
          --pointer_;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining_starts_with('/')) {
          state_ = State::SpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          state_ = State::Relative;
          --pointer_;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state_ = State::Authority;
        } else {
          state_ = State::Path;
          --pointer_;
        }
        break;

      case State::Relative:
        if (base_ == nullptr) return std::unexpected(ParseError::MissingSchemeNonRelativeUrl);
        set_scheme(base_->scheme);
        if (c == '/') {
          state_ = State::RelativeSlash;
        } else if (special_ && c == '\\') {
          state_ = State::RelativeSlash;
        } else {
          // The reference replaces the base from its own first part on: "?q" keeps the path, "#f"
          // keeps the query too, and an empty reference keeps both. Anything else drops the query
          // and the last segment, so "d" against /a/b gives /a/d.
          copy_authority_from_base();
          copy_path_from_base();
          url_.query = base_->query;
          if (c == '?') {
            url_.query.emplace();
            state_ = State::Query;
          } else if (c == '#') {
            url_.fragment.emplace();
            state_ = State::Fragment;
          } else if (c != kEof) {
            url_.query.reset();
            shorten(url_);
            state_ = State::Path;
            --pointer_;
          }
        }
        break;

      case State::RelativeSlash:
        // Two slashes start a new authority, one keeps the base's: against a base on host h,
        // "//k/p" goes to host k and "/p" stays on h.
        if (special_ && (c == '/' || c == '\\')) {
          state_ = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state_ = State::Authority;
        } else {
          if (base_ == nullptr) return std::unexpected(ParseError::MissingSchemeNonRelativeUrl);
          copy_authority_from_base();
          state_ = State::Path;
          --pointer_;
        }
        break;

      case State::SpecialAuthoritySlashes:
        if (c == '/' && remaining_starts_with('/')) {
          state_ = State::SpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          state_ = State::SpecialAuthorityIgnoreSlashes;
          --pointer_;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state_ = State::Authority;
          --pointer_;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // The earlier '@' was part of the credentials after all and goes back in encoded:
          // "a@b@h" gives the username "a%40b" and the host h.
          if (at_sign_seen_) buffer_.insert(0, "%40");
          at_sign_seen_ = true;
          for (const char code_point : buffer_) {
            // Only the first ':' splits username from password; "u:p:q@" gives the password
            // "p%3Aq".
            if (code_point == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            detail::append_encoded(password_token_seen_ ? url_.password : url_.username,
                                   static_cast<unsigned char>(code_point), userinfo_set);
          }
          buffer_.clear();
        } else if (c == kEof || c == '?' || c == '#' || is_path_separator(c)) {
          if (at_sign_seen_ && buffer_.empty()) return std::unexpected(ParseError::HostMissing);
          pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
          buffer_.clear();
          state_ = State::Host;
        } else {
          buffer_.append(take_run([this](unsigned char ch) {
            return ch != '@' && ch != '?' && ch != '#' && !is_path_separator(ch);
          }));
        }
        break;

      case State::Host:
      case State::Hostname:
        // FileHost handles localhost and takes no port, so host overrides on a file URL go there.
        if (has_override && url_.scheme == "file") {
          --pointer_;
          state_ = State::FileHost;
        } else if (c == ':' && !inside_brackets_) {
          if (buffer_.empty()) return std::unexpected(ParseError::HostMissing);
          if (state_override_ == State::Hostname) {
            return std::unexpected(ParseError::HostInvalidCodePoint);
          }
          auto host = detail::parse_host(buffer_, !special_);
          if (!host) return std::unexpected(host.error());
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = State::Port;
        } else if (c == kEof || c == '?' || c == '#' || is_path_separator(c)) {
          --pointer_;
          if (special_ && buffer_.empty()) {
            return std::unexpected(ParseError::HostMissing);
          } else if (has_override && buffer_.empty() &&
                     (url_.includes_credentials() || url_.port)) {
            return std::unexpected(ParseError::HostMissing);
          }
          auto host = detail::parse_host(buffer_, !special_);
          if (!host) return std::unexpected(host.error());
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = State::PathStart;
          if (has_override) return {};
        } else if (c == '[' || c == ']') {
          inside_brackets_ = c == '[';
          buffer_.push_back(static_cast<char>(c));
        } else {
          buffer_.append(take_run([this](unsigned char ch) {
            return (ch != ':' || inside_brackets_) && ch != '[' && ch != ']' && ch != '?' &&
                   ch != '#' && !is_path_separator(ch);
          }));
        }
        break;

      case State::Port:
        if (is_ascii_digit(c)) {
          buffer_.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '?' || c == '#' || is_path_separator(c) || has_override) {
          // With an override, any non-digit ends the number: "8080abc" sets port 8080, while "abc"
          // leaves the buffer empty and gives PortInvalid below.
          if (!buffer_.empty()) {
            std::uint32_t port = 0;
            for (const char digit : buffer_) {
              port = port * 10 + static_cast<std::uint32_t>(digit - '0');
              // Checked at each digit, so a long run of digits cannot overflow `port`. Leading
              // zeros are accepted: "0080" is 80.
              if (port > 0xFFFF) return std::unexpected(ParseError::PortOutOfRange);
            }
            const auto value = static_cast<std::uint16_t>(port);
            if (default_port(url_.scheme) == value) {
              url_.port.reset();
            } else {
              url_.port = value;
            }
            buffer_.clear();
            if (has_override) return {};
          }
          if (has_override) return std::unexpected(ParseError::PortInvalid);
          state_ = State::PathStart;
          --pointer_;
        } else {
          return std::unexpected(ParseError::PortInvalid);
        }
        break;

      case State::File:
        set_scheme("file");
        // The host is empty rather than missing, so href() writes "//" even for a file URL that
        // names no host.
        url_.host.emplace();
        if (c == '/' || c == '\\') {
          state_ = State::FileSlash;
        } else if (base_ != nullptr && base_->scheme == "file") {
          url_.host = base_->host;
          copy_path_from_base();
          url_.query = base_->query;
          if (c == '?') {
            url_.query.emplace();
            state_ = State::Query;
          } else if (c == '#') {
            url_.fragment.emplace();
            state_ = State::Fragment;
          } else if (c != kEof) {
            url_.query.reset();
            // A drive letter in the reference discards the whole base path, otherwise only the
            // last segment goes: against the file path /C:/a/b, "D|/x" gives /D:/x and "x" gives
            // /C:/a/x.
            if (!starts_with_windows_drive_letter(rest())) {
              shorten(url_);
            } else {
              url_.path.clear();
            }
            state_ = State::Path;
            --pointer_;
          }
        } else {
          state_ = State::Path;
          --pointer_;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state_ = State::FileHost;
        } else {
          if (base_ != nullptr && base_->scheme == "file") {
            url_.host = base_->host;
            // A rooted path without its own drive letter stays on the base's drive: "/x" against
            // the file path /C:/a gives /C:/x.
            if (!starts_with_windows_drive_letter(rest()) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path.front())) {
              url_.path.push_back(base_->path.front());
            }
          }
          state_ = State::Path;
          --pointer_;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer_;
          if (!has_override && is_windows_drive_letter(buffer_)) {
            // The buffer is kept: the path state takes it as the drive letter segment.
            state_ = State::Path;
          } else if (buffer_.empty()) {
            url_.host.emplace();
            if (has_override) return {};
            state_ = State::PathStart;
          } else {
            auto host = detail::parse_host(buffer_, !special_);
            if (!host) return std::unexpected(host.error());
            if (*host == "localhost") host->clear();
            url_.host = std::move(*host);
            if (has_override) return {};
            buffer_.clear();
            state_ = State::PathStart;
          }
        } else {
          buffer_.push_back(static_cast<char>(c));
        }
        break;

      case State::PathStart:
        if (special_) {
          state_ = State::Path;
          if (c != '/' && c != '\\') --pointer_;
        } else if (!has_override && c == '?') {
          url_.query.emplace();
          state_ = State::Query;
        } else if (!has_override && c == '#') {
          url_.fragment.emplace();
          state_ = State::Fragment;
        } else if (c != kEof) {
          state_ = State::Path;
          if (c != '/') --pointer_;
        } else if (has_override && !url_.host) {
          // An empty path set on a URL without a host still gets one empty segment, so it
          // serializes as "/".
          url_.path.emplace_back();
        }
        break;

      case State::Path:
        if (url_.path.capacity() == 0) url_.path.reserve(4);
        // Under an override '?' and '#' do not end the path; they are encoded as "%3F" and "%23"
        // instead.
        if (c == kEof || is_path_separator(c) || (!has_override && (c == '?' || c == '#'))) {
          const bool separator = is_path_separator(c);
          if (is_double_dot_segment(buffer_)) {
            shorten(url_);
            // A dot segment at the very end leaves an empty segment, and so a trailing slash:
            // "/a/b/.." and "/a/." both give "/a/".
            if (!separator) url_.path.emplace_back();
          } else if (is_single_dot_segment(buffer_)) {
            if (!separator) url_.path.emplace_back();
          } else {
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
              // Stored as "C:", the segment is recognised by shorten() and by the file states when
              // this URL serves as a base.
              buffer_[1] = ':';
            }
            url_.path.push_back(buffer_);
          }
          buffer_.clear();
          if (c == '?') {
            url_.query.emplace();
            state_ = State::Query;
          }
          if (c == '#') {
            url_.fragment.emplace();
            state_ = State::Fragment;
          }
        } else {
          // buffer_ receives the segment already encoded. '%' is not in the Path set, so a typed
          // "%2e" reaches the dot tests above unchanged.
          detail::append_encoded(buffer_, take_run([this, has_override](unsigned char ch) {
                                   return !is_path_separator(ch) &&
                                          (has_override || (ch != '?' && ch != '#'));
                                 }),
                                 path_set);
        }
        break;

      case State::OpaquePath:
        url_.has_opaque_path = true;
        if (url_.path.empty()) url_.path.emplace_back();
        if (c == '?') {
          url_.query.emplace();
          state_ = State::Query;
        } else if (c == '#') {
          url_.fragment.emplace();
          state_ = State::Fragment;
        } else if (c == ' ') {
          // A space is kept unless it would end the path, where it could not survive reparsing.
          if (remaining_starts_with('?') || remaining_starts_with('#')) {
            // Only the space right before the delimiter is encoded: "a:x  ?q", with two spaces,
            // gives the path "x %20".
            url_.path.front() += "%20";
          } else {
            url_.path.front() += ' ';
          }
        } else if (c != kEof) {
          detail::append_encoded(url_.path.front(), take_run([](unsigned char ch) {
                                   return ch != '?' && ch != '#' && ch != ' ';
                                 }),
                                 c0_control_set);
        }
        break;

      case State::Query:
        if (!url_.query) url_.query.emplace();
        if (!has_override && c == '#') {
          url_.fragment.emplace();
          state_ = State::Fragment;
        } else if (c != kEof) {
          // UTF-8 is stateless, so encoding as we go equals encoding the whole buffer at the end.
          detail::append_encoded(*url_.query, take_run([has_override](unsigned char ch) {
            return has_override || ch != '#';
          }),
                                 special_ ? special_query_set : query_set);
        }
        break;

      case State::Fragment:
        if (!url_.fragment) url_.fragment.emplace();
        if (c != kEof) {
          detail::append_encoded(*url_.fragment, take_run([](unsigned char) { return true; }),
                                 fragment_set);
        }
        break;
    }
    if (at_eof()) break;
  }
  return {};
}

// The input as the parser reads it: invalid UTF-8 replaced, leading and trailing C0 control or
// space stripped (only for a new URL), ASCII tab and newline removed. `storage` holds the text
// when it had to change.
std::string_view prepare_input(std::string_view input, bool trim, std::string& storage) {
  if (!detail::is_valid_utf8(input)) {
    storage = detail::replace_invalid_utf8(input);
    input = storage;
  }
  if (trim) {
    while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  }
  // memchr is far quicker than a loop testing three bytes.
  if (input.find('\t') == std::string_view::npos && input.find('\n') == std::string_view::npos &&
      input.find('\r') == std::string_view::npos) {
    return input;
  }
  // `input` may be a view into `storage`, so the cleaned text is built apart and moved in only
  // after the last read.
  std::string cleaned;
  cleaned.reserve(input.size());
  for (const char ch : input) {
    if (!is_ascii_tab_or_newline(ch)) cleaned.push_back(ch);
  }
  storage = std::move(cleaned);
  return storage;
}

}  // namespace

std::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
  // Must live as long as the parser, because `prepared` may point into it.
  std::string storage;
  const std::string_view prepared = prepare_input(input, true, storage);
  Url url;
  Parser parser(prepared, base, url, std::nullopt);
  if (auto result = parser.run(); !result) return std::unexpected(result.error());
  return url;
}

// Works on `url` in place and without a base. Path segments and query or fragment text are added
// to what is there, so a caller that means to replace one must empty it first. After an error
// `url` may already have changed: on an http URL, a Host override with "h:99999" stores the host h
// before it fails with PortOutOfRange.
std::expected<void, ParseError> parse_with_override(std::string_view input, Url& url,
                                                    State state_override) {
  std::string storage;
  const std::string_view prepared = prepare_input(input, false, storage);
  Parser parser(prepared, nullptr, url, state_override);
  return parser.run();
}

}  // namespace vumak::url
