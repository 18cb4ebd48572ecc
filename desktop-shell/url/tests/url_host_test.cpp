// The host parser's pieces: forbidden code points, the ends-in-a-number checker, the IPv4 and
// IPv6 parsers and serializers, opaque hosts.
#include <gtest/gtest.h>

#include <string>

#include "../src/host.h"
#include "../src/idna.h"

namespace vumak::url::detail {
namespace {

TEST(UrlHost, ForbiddenCodePointsAreTheStandardsLists) {
  const std::string host_list("\0\t\n\r #/:<>?@[\\]^|", 17);
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const bool in_host_list = c < 0x80 && host_list.find(static_cast<char>(c)) != std::string::npos;
    const bool in_domain_list = in_host_list || c <= 0x1F || c == '%' || c == 0x7F;
    EXPECT_EQ(is_forbidden_host_code_point(b), in_host_list) << c;
    EXPECT_EQ(is_forbidden_domain_code_point(b), in_domain_list) << c;
  }
}

TEST(UrlHost, EndsInANumber) {
  struct Case {
    const char* input;
    bool number;
  };
  for (const Case& c : {Case{"1", true}, Case{"a.1", true}, Case{"a.1.", true}, Case{"a.0x", true},
                        Case{"a.0XfF", true}, Case{"a.09", true}, Case{"a.0xg", false},
                        Case{"1.a", false}, Case{"a.", false}, Case{".", false}, Case{"..", false},
                        Case{"a..", false}, Case{"example.com", false}, Case{"1.2.3.4..", false}}) {
    EXPECT_EQ(ends_in_a_number(c.input), c.number) << c.input;
  }
}

TEST(UrlHost, Ipv4ParsesEveryRadixAndPartCount) {
  struct Case {
    const char* input;
    const char* serialized;  // nullptr: failure
  };
  for (const Case& c :
       {Case{"1.2.3.4", "1.2.3.4"}, Case{"0x1.0X2.03.4", "1.2.3.4"}, Case{"1.2.772", "1.2.3.4"},
        Case{"1.131844", "1.2.3.4"}, Case{"16909060", "1.2.3.4"}, Case{"0", "0.0.0.0"},
        Case{"00", "0.0.0.0"}, Case{"0x", "0.0.0.0"}, Case{"0xffffffff", "255.255.255.255"},
        Case{"037777777777", "255.255.255.255"}, Case{"1.2.3.4.", "1.2.3.4"},
        Case{"1.2.65536", nullptr}, Case{"1.16777216", nullptr}, Case{"4294967296", nullptr},
        Case{"1.2.3.4.5", nullptr}, Case{"1..3.4", nullptr}, Case{"08", nullptr},
        Case{"0xg", nullptr}, Case{"1.2.3.4..", nullptr}}) {
    const auto address = parse_ipv4(c.input);
    if (c.serialized == nullptr) {
      EXPECT_FALSE(address.has_value()) << c.input;
    } else {
      ASSERT_TRUE(address.has_value()) << c.input;
      EXPECT_EQ(serialize_ipv4(*address), c.serialized) << c.input;
    }
  }
}

TEST(UrlHost, Ipv6CompressesTheFirstLongestZeroRun) {
  struct Case {
    Ipv6Address address;
    const char* serialized;
  };
  for (const Case& c : {
           Case{{0, 0, 0, 0, 0, 0, 0, 0}, "::"},
           Case{{0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
           Case{{1, 0, 0, 0, 0, 0, 0, 0}, "1::"},
           Case{{0, 0xf, 0, 0, 0xf, 0xf, 0, 0}, "0:f::f:f:0:0"},
           Case{{1, 0, 2, 0, 3, 0, 4, 0}, "1:0:2:0:3:0:4:0"},
           Case{{1, 0, 0, 2, 0, 0, 0, 3}, "1:0:0:2::3"},
           Case{{0xabcd, 0x12, 0, 0, 0, 0, 0xffff, 0x1}, "abcd:12::ffff:1"},
       }) {
    EXPECT_EQ(serialize_ipv6(c.address), c.serialized);
    const auto parsed = parse_ipv6(c.serialized);
    ASSERT_TRUE(parsed.has_value()) << c.serialized;
    EXPECT_EQ(*parsed, c.address) << c.serialized;
  }
}

TEST(UrlHost, HostParserKinds) {
  struct Case {
    const char* input;
    bool is_opaque;
    const char* host;  // nullptr: failure
  };
  for (const Case& c : {Case{"EXAMPLE.COM", false, "example.com"},
                        Case{"EXAMPLE.COM", true, "EXAMPLE.COM"},
                        Case{"example%2Ecom", false, "example.com"},
                        Case{"example%2Ecom", true, "example%2Ecom"},
                        Case{"fa\xC3\x9F.example", false, "xn--fa-hia.example"},
                        Case{"fa\xC3\x9F.example", true, "fa%C3%9F.example"},
                        Case{"0", false, "0.0.0.0"},
                        Case{"0", true, "0"},
                        Case{"%30", false, "0.0.0.0"},
                        Case{"%30", true, "%30"},
                        Case{"0xffffffff", false, "255.255.255.255"},
                        Case{"[0:0::1]", false, "[::1]"},
                        Case{"[0:0::1]", true, "[::1]"},
                        Case{"[0:0::1%5D", false, nullptr},
                        Case{"[0:0::%31]", true, nullptr},
                        Case{"09", false, nullptr},
                        Case{"09", true, "09"},
                        Case{"example.255", false, nullptr},
                        Case{"example.255", true, "example.255"},
                        Case{"example^example", false, nullptr},
                        Case{"example^example", true, nullptr},
                        Case{"", true, ""},
                        Case{"[", false, nullptr},
                        Case{"[]", false, nullptr}}) {
    const auto host = parse_host(c.input, c.is_opaque);
    if (c.host == nullptr) {
      EXPECT_FALSE(host.has_value()) << c.input << " opaque=" << c.is_opaque;
    } else {
      ASSERT_TRUE(host.has_value()) << c.input << " opaque=" << c.is_opaque;
      EXPECT_EQ(*host, c.host) << c.input << " opaque=" << c.is_opaque;
    }
  }
}

}  // namespace
}  // namespace vumak::url::detail
