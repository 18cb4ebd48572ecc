// Hostile input: every parse gives a URL or an error value, never a crash, and a URL's
// serialization reads back to the same URL.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "vumak/url/url.h"

namespace vumak::url {
namespace {

bool is_ascii(const std::string& s) {
  for (const char ch : s) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and the
    // comparison would never hold.
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

// Parses `input` (against `base` when given) and, when that succeeds, checks that the href is
// ASCII and parses again to itself.
void expect_value_or_error(const std::string& input, const Url* base = nullptr) {
  const auto url = parse(input, base);
  if (!url) {
    // A failed parse is an accepted outcome as long as its error has a description.
    EXPECT_FALSE(describe(url.error()).empty());
    return;
  }
  const std::string href = url->href();
  EXPECT_TRUE(is_ascii(href)) << testing::PrintToString(input);
  // No base is passed here even when the first parse had one, because an href has to be absolute
  // and stand on its own.
  const auto again = parse(href);
  // ASSERT_TRUE leaves this helper but not the calling test, so callers that loop look at
  // HasFailure() themselves. PrintToString escapes the control and invalid bytes in the message.
  ASSERT_TRUE(again.has_value()) << testing::PrintToString(input) << " gave " << href;
  EXPECT_EQ(again->href(), href) << testing::PrintToString(input);
  EXPECT_EQ(again->origin(), url->origin()) << testing::PrintToString(input);
}

// Random strings over the bytes the parser's states turn on, plus invalid UTF-8 and NUL.
TEST(UrlRobustness, RandomInputs) {
  // Whole tokens are used because single random bytes would rarely spell a scheme, a dot segment
  // or a percent escape.
  static constexpr std::string_view kPieces[] = {"http:",
                                                 "https:",
                                                 "file:",
                                                 "foo:",
                                                 "blob:",
                                                 "mailto:",
                                                 "//",
                                                 "/",
                                                 "\\",
                                                 ":",
                                                 "@",
                                                 "?",
                                                 "#",
                                                 "[",
                                                 "]",
                                                 ".",
                                                 "..",
                                                 "%2e",
                                                 "%",
                                                 "%41",
                                                 "%zz",
                                                 "%C3%A9",
                                                 "::",
                                                 "0x",
                                                 "1",
                                                 "255",
                                                 "09",
                                                 "a",
                                                 "Z",
                                                 "xn--",
                                                 " ",
                                                 "\t",
                                                 "\n",
                                                 "\x01",
                                                 std::string_view("\0", 1),
                                                 "\x7F",
                                                 "\xC3\xA9",
                                                 "\xE3\x80\x82",
                                                 "\xFF",
                                                 "\xC3",
                                                 "\xED\xA0\x80",
                                                 "\xEF\xBF\xBD",
                                                 "C|",
                                                 "c:",
                                                 "localhost",
                                                 "^",
                                                 "|",
                                                 "<",
                                                 "'",
                                                 "`",
                                                 "{",
                                                 "~",
                                                 "+"};
  // The fixed seed makes a failure repeat from run to run with the same standard library.
  std::mt19937 random(20240531);
  // Both bounds of the distribution are inclusive, hence the - 1.
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(0, 24);

  // The bases differ in how a relative input resolves: a special URL with a host, a file URL with
  // a drive letter, and an opaque path, which most relative inputs cannot resolve against.
  const auto http_base = parse("https://app.vumak.example/app/ostrel?standalone=1");
  const auto file_base = parse("file:///C:/dir/file");
  const auto opaque_base = parse("mailto:x@y");
  ASSERT_TRUE(http_base && file_base && opaque_base);

  for (int round = 0; round < 20000; ++round) {
    std::string input;
    // The length is drawn once, in the loop's initialiser. It can be 0, so the empty input is
    // tried as well.
    for (int n = length(random); n > 0; --n) input += kPieces[piece(random)];
    expect_value_or_error(input);
    expect_value_or_error(input, &*http_base);
    expect_value_or_error(input, &*file_base);
    expect_value_or_error(input, &*opaque_base);
    if (HasFailure()) break;  // one reported input is enough
  }
}

TEST(UrlRobustness, RandomBytesThroughEveryStateOverride) {
  std::mt19937 random(7);
  // The distribution is over int because the standard does not allow character types here; the
  // value is cast to char when appended.
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 16);
  // The starting URLs cover credentials with a port, a non-special scheme with a host, a file URL,
  // and an opaque path without a host.
  const char* starts[] = {"https://u:p@h:81/a/b?q#f", "foo://h/p", "file:///C:/x", "sc:opaque"};
  for (int round = 0; round < 2000; ++round) {
    std::string input;
    for (int n = length(random); n > 0; --n) input += static_cast<char>(byte(random));
    for (const char* start : starts) {
      // The states are walked by number from 0 through State::Fragment, so a state added after
      // Fragment would not be reached without changing this bound.
      for (int s = 0; s <= static_cast<int>(State::Fragment); ++s) {
        // Parsed afresh for each state, so that what one override did to the URL cannot carry over
        // into the next.
        auto url = parse(start);
        ASSERT_TRUE(url.has_value());
        (void)parse_with_override(input, *url, static_cast<State>(s));
        (void)url->href();
        (void)url->origin();
      }
    }
  }
}

TEST(UrlRobustness, LongInputs) {
  constexpr std::size_t kLong = 1 << 20;
  const std::string long_path = "https://h/" + std::string(kLong, 'a');
  const auto path = parse(long_path);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->href(), long_path);

  const auto ats = parse("http://" + std::string(100000, '@') + "h/");
  ASSERT_TRUE(ats.has_value());
  EXPECT_EQ(ats->hostname(), "h");
  // The last "@" ends the credentials. The 99,999 before it belong to the username and are stored
  // as "%40", three characters each, which makes 299,997.
  EXPECT_EQ(ats->username.size(), 3 * (100000 - 1));

  // The first "../" removes "a"; the remaining ones find the path already at its root and change
  // nothing, leaving "/x".
  const auto dots = parse("https://h/a/" + [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "../";
    return s;
  }() + "x");
  ASSERT_TRUE(dots.has_value());
  EXPECT_EQ(dots->pathname(), "/x");

  const std::string slashes = "foo:" + std::string(200000, '/');
  const auto segments = parse(slashes);
  ASSERT_TRUE(segments.has_value());
  // The first two slashes open an authority with an empty host and the other 199,998 are the path,
  // so the href must give back the input exactly.
  EXPECT_EQ(segments->host, "");
  EXPECT_EQ(segments->href(), slashes);

  // The digits far exceed what an integer type holds, so the range has to be checked while they
  // are read, not after the number is complete.
  EXPECT_EQ(parse("https://h:" + std::string(100000, '9') + "/").error(),
            ParseError::PortOutOfRange);
  // The limit is on the port's value, not its length: 100,000 leading zeros followed by 1 is port
  // 1.
  EXPECT_EQ(parse("https://h:" + std::string(100000, '0') + "1/")->port, 1);
  // A host whose last label is numeric is read as IPv4, so these oversized decimal and hexadecimal
  // parts must end in a range error instead of wrapping round or being taken as a domain name.
  EXPECT_EQ(parse("http://" + std::string(1000, '9') + "/").error(),
            ParseError::Ipv4OutOfRangePart);
  EXPECT_EQ(parse("http://0x" + std::string(1000, 'f') + "/").error(),
            ParseError::Ipv4OutOfRangePart);
  EXPECT_EQ(parse("http://1." + std::string(1000, '7') + "/").error(),
            ParseError::Ipv4OutOfRangePart);
  // For malformed IPv6 just the rejection is checked, not which error is reported.
  EXPECT_FALSE(parse("http://[" + std::string(100000, ':') + "]/").has_value());
  EXPECT_FALSE(parse("http://[1" + std::string(100000, '1') + "]/").has_value());

  const auto long_idn = parse("https://" + [] {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += "\xC3\xA9.";
    return s;
  }() + "example/");
  ASSERT_TRUE(long_idn.has_value());
  // Each label "\xC3\xA9" becomes "xn--9ca". The 11 characters compared take in the first label,
  // its dot and the start of the second, which shows that conversion went on past the first. The
  // host's total length is no reason for refusal here.
  EXPECT_EQ(long_idn->hostname().substr(0, 11), "xn--9ca.xn-");

  // Surrounding spaces are trimmed, so this is an empty input without a base.
  EXPECT_EQ(parse(std::string(100000, ' ')).error(), ParseError::MissingSchemeNonRelativeUrl);
}

TEST(UrlRobustness, EmbeddedNulAndInvalidUtf8) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL; a plain literal would end at it. A NUL in a host
  // is an error, reported differently for special and non-special schemes, whereas in path, query
  // and fragment it is encoded as "%00". At the very start it is stripped.
  EXPECT_EQ(parse("http://a\0b/"s).error(), ParseError::DomainInvalidCodePoint);
  EXPECT_EQ(parse("foo://a\0b/"s).error(), ParseError::HostInvalidCodePoint);
  EXPECT_EQ(parse("https://h/a\0b?c\0d#e\0f"s)->href(), "https://h/a%00b?c%00d#e%00f");
  EXPECT_EQ(parse("\0https://h/"s)->href(), "https://h/");

  // FF and the cut-off C3 are replaced separately, ED A0 80 gives three replacements, and the
  // truncated E2 82 gives one.
  EXPECT_EQ(parse("https://h/\xFF\xC3?\xED\xA0\x80#\xE2\x82")->href(),
            "https://h/%EF%BF%BD%EF%BF%BD?%EF%BF%BD%EF%BF%BD%EF%BF%BD#%EF%BF%BD");
  EXPECT_EQ(parse("sc:\xFF")->pathname(), "%EF%BF%BD");
  // A non-special host keeps the replacement character in percent-encoded form. The special hosts
  // below go through domain-to-ASCII conversion, which rejects it, and "%FF" is decoded first and
  // so fails in the same way.
  EXPECT_EQ(parse("foo://\xFF/")->hostname(), "%EF%BF%BD");
  EXPECT_EQ(parse("https://u\xFF@h/")->username, "u%EF%BF%BD");
  EXPECT_EQ(parse("https://\xFF/").error(), ParseError::DomainToAscii);
  EXPECT_EQ(parse("https://%FF/").error(), ParseError::DomainToAscii);
  // A scheme must start with an ASCII letter, so this is taken as a relative reference, and there
  // is no base to resolve it.
  EXPECT_FALSE(parse("\xFF:x").has_value());
}

}  // namespace
}  // namespace vumak::url
