// The percent-encode sets, percent-decoding and application/x-www-form-urlencoded.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vumak/url/url.h"

namespace vumak::url {
namespace {

// Every printable ASCII character, space first.
std::string printable_ascii() {
  std::string s;
  // The bound stops at '~' (0x7E) and leaves out DEL, which is checked separately. It also keeps
  // the loop finite where char is signed: c ends at 0x7F and is never incremented past it. The
  // result has 95 characters.
  for (char c = 0x20; c < 0x7F; ++c) s += c;
  return s;
}

// One row per encode set. The expected text covers the whole printable range, so a set that
// encodes one character too many fails just as one that encodes too few.
struct SetCase {
  EncodeSet set;
  const char* name;
  const char* encoded;  // printable_ascii() encoded with the set
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SetCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class UrlEncodeSet : public testing::TestWithParam<SetCase> {};

TEST_P(UrlEncodeSet, EncodesExactlyItsCodePoints) {
  const auto& param = GetParam();
  EXPECT_EQ(percent_encode(printable_ascii(), param.set), param.encoded) << param.name;
  // C0 controls, DEL and non-ASCII are in every set.
  EXPECT_EQ(percent_encode(std::string("\x00\x1F\x7F\xC3\xA9", 5), param.set), "%00%1F%7F%C3%A9")
      << param.name;
}

// The sets are not simply nested: the fragment set encodes "`" but leaves "#", while the query set
// does the reverse. "%" stays as it is in all but the last two sets, so text that is already
// escaped passes through the others without being escaped twice.
INSTANTIATE_TEST_SUITE_P(
    Sets, UrlEncodeSet,
    testing::Values(
        SetCase{EncodeSet::C0Control, "C0 control",
                " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                "abcdefghijklmnopqrstuvwxyz{|}~"},
        SetCase{EncodeSet::Fragment, "fragment",
                "%20!%22#$%&'()*+,-./0123456789:;%3C=%3E?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_%60"
                "abcdefghijklmnopqrstuvwxyz{|}~"},
        SetCase{EncodeSet::Query, "query",
                "%20!%22%23$%&'()*+,-./0123456789:;%3C=%3E?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                "abcdefghijklmnopqrstuvwxyz{|}~"},
        SetCase{EncodeSet::SpecialQuery, "special-query",
                "%20!%22%23$%&%27()*+,-./0123456789:;%3C=%3E?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                "abcdefghijklmnopqrstuvwxyz{|}~"},
        SetCase{EncodeSet::Path, "path",
                "%20!%22%23$%&'()*+,-./0123456789:;%3C=%3E%3F@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]%5E_"
                "%60abcdefghijklmnopqrstuvwxyz%7B|%7D~"},
        SetCase{EncodeSet::Userinfo, "userinfo",
                "%20!%22%23$%&'()*+,-.%2F0123456789%3A%3B%3C%3D%3E%3F%40ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                "%5B%5C%5D%5E_%60abcdefghijklmnopqrstuvwxyz%7B%7C%7D~"},
        SetCase{EncodeSet::Component, "component",
                "%20!%22%23%24%25%26'()*%2B%2C-.%2F0123456789%3A%3B%3C%3D%3E%3F%40"
                "ABCDEFGHIJKLMNOPQRSTUVWXYZ%5B%5C%5D%5E_%60abcdefghijklmnopqrstuvwxyz%7B%7C%7D~"},
        SetCase{
            EncodeSet::FormUrlencoded, "application/x-www-form-urlencoded",
            "%20%21%22%23%24%25%26%27%28%29*%2B%2C-.%2F0123456789%3A%3B%3C%3D%3E%3F%40"
            "ABCDEFGHIJKLMNOPQRSTUVWXYZ%5B%5C%5D%5E_%60abcdefghijklmnopqrstuvwxyz%7B%7C%7D%7E"}));

TEST(UrlPercentEncode, SpaceAsPlusAndInvalidUtf8) {
  // With the third argument set, a space becomes "+", so a literal "+" has to become "%2B" to
  // remain distinguishable.
  EXPECT_EQ(percent_encode("a b+c", EncodeSet::FormUrlencoded, true), "a+b%2Bc");
  EXPECT_EQ(percent_encode("a b", EncodeSet::FormUrlencoded), "a%20b");
  // Each maximal invalid subpart becomes one U+FFFD, as the Encoding Standard's decoder does.
  struct Case {
    std::string input;
    const char* encoded;
  };
  // A truncated but so far valid sequence counts as one subpart: E2 82 gives one replacement. ED
  // cannot be followed by A0 (a surrogate), so each byte of ED A0 80 is replaced on its own,
  // giving three. In E2 82 'z' the 'z' survives.
  for (const Case& c :
       {Case{"\xFF", "%EF%BF%BD"}, Case{"a\xC3", "a%EF%BF%BD"}, Case{"\xE2\x82", "%EF%BF%BD"},
        Case{"\xED\xA0\x80", "%EF%BF%BD%EF%BF%BD%EF%BF%BD"}, Case{"\xC0\xAF", "%EF%BF%BD%EF%BF%BD"},
        Case{"\xF4\x90\x80\x80", "%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        Case{"\xE2\x82z", "%EF%BF%BDz"}, Case{"\xF0\x9F\x98\x80", "%F0%9F%98%80"}}) {
    EXPECT_EQ(percent_encode(c.input, EncodeSet::Component), c.encoded);
  }
}

TEST(UrlPercentDecode, DecodesOnlyWellFormedEscapes) {
  struct Case {
    const char* input;
    // A std::string, since the "%00" case decodes to a NUL that a C string comparison would cut
    // off.
    std::string decoded;
  };
  // Decoding is a single pass: "%25" yields "%", which is not joined with the following "%s" and
  // read again. Malformed escapes are copied through unchanged, and "+" is not turned into a space
  // here.
  for (const Case& c : {Case{"%41%62", "Ab"}, Case{"%25%s%1G", "%%s%1G"}, Case{"%", "%"},
                        Case{"%4", "%4"}, Case{"a%", "a%"}, Case{"%e2%80%bd", "\xE2\x80\xBD"},
                        Case{"%00", std::string(1, '\0')}, Case{"+", "+"}, Case{"", ""}}) {
    EXPECT_EQ(percent_decode(c.input), c.decoded) << c.input;
  }
}

TEST(UrlUrlencoded, ParsesPairs) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* input;
    Pairs pairs;
  };
  // Empty pieces between "&" are skipped, yet "=y" is kept as a pair with an empty name. The split
  // is at the first "=", so "k=v=w" has the value "v=w". "+" turns into a space before
  // percent-decoding, which lets "%2B" come out as a real plus.
  for (const Case& c : {
           Case{"standalone=1&sv=1.0.0.2", Pairs{{"standalone", "1"}, {"sv", "1.0.0.2"}}},
           Case{"a+b=c+d", Pairs{{"a b", "c d"}}},
           Case{"a%2Bb=%3D", Pairs{{"a+b", "="}}},
           Case{"&&x&=y&", Pairs{{"x", ""}, {"", "y"}}},
           Case{"k=v=w", Pairs{{"k", "v=w"}}},
           Case{"%FF=%C3%A9", Pairs{{"\xEF\xBF\xBD", "\xC3\xA9"}}},
           Case{"", Pairs{}},
       }) {
    EXPECT_EQ(parse_urlencoded(c.input), c.pairs) << c.input;
  }
}

TEST(UrlUrlencoded, SerializesPairs) {
  // A pair with empty name and value is still written, as a lone "=", and the pairs keep their
  // order.
  EXPECT_EQ(serialize_urlencoded({{"a b", "c+d"}, {"", ""}, {"\xC3\xA9", "~*"}}),
            "a+b=c%2Bd&=&%C3%A9=%7E*");
  EXPECT_EQ(serialize_urlencoded({}), "");
  // What a URL's searchParams gives back for its query.
  EXPECT_EQ(serialize_urlencoded(parse_urlencoded("?a=b&c=d")), "%3Fa=b&c=d");
}

}  // namespace
}  // namespace vumak::url
