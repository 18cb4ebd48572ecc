// The basic URL parser and the accessors, on the addresses the program parses and on the
// corners the shared test data covers thinly.
#include <gtest/gtest.h>

#include <string>

#include "vumak/url/url.h"

namespace vumak::url {
namespace {

constexpr const char* kPanelUrl = "https://app.vumak.example/app/ostrel?standalone=1&sv=1.0.0.2";

// Every accessor of one parsed URL.
struct Accessors {
  std::string href, origin, protocol, username, password, host, hostname, port, pathname, search,
      hash;
};

Accessors accessors_of(const Url& url) {
  return {url.href(),     url.origin(),    url.protocol(), url.username,
          url.password,   url.host_port(), url.hostname(), url.port_string(),
          url.pathname(), url.search(),    url.hash()};
}

void expect_accessors(const Accessors& got, const Accessors& want) {
  EXPECT_EQ(got.href, want.href);
  EXPECT_EQ(got.origin, want.origin);
  EXPECT_EQ(got.protocol, want.protocol);
  EXPECT_EQ(got.username, want.username);
  EXPECT_EQ(got.password, want.password);
  EXPECT_EQ(got.host, want.host);
  EXPECT_EQ(got.hostname, want.hostname);
  EXPECT_EQ(got.port, want.port);
  EXPECT_EQ(got.pathname, want.pathname);
  EXPECT_EQ(got.search, want.search);
  EXPECT_EQ(got.hash, want.hash);
}

TEST(UrlParse, PanelAddressKeepsEveryPart) {
  const auto url = parse(kPanelUrl);
  ASSERT_TRUE(url.has_value());
  expect_accessors(accessors_of(*url),
                   {kPanelUrl, "https://app.vumak.example", "https:", "", "", "app.vumak.example",
                    "app.vumak.example", "", "/app/ostrel", "?standalone=1&sv=1.0.0.2", ""});
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->host, "app.vumak.example");
  EXPECT_FALSE(url->port.has_value());
  EXPECT_EQ(url->path, (std::vector<std::string>{"app", "ostrel"}));
  EXPECT_EQ(url->query, "standalone=1&sv=1.0.0.2");
  EXPECT_FALSE(url->fragment.has_value());
  EXPECT_FALSE(url->has_opaque_path);
}

struct NormalizeCase {
  const char* input;
  const char* href;
  const char* host;  // the host accessor: host[:port]
  const char* origin;
};

void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

class UrlNormalize : public testing::TestWithParam<NormalizeCase> {};

TEST_P(UrlNormalize, GivesHrefHostAndOrigin) {
  const auto& param = GetParam();
  const auto url = parse(param.input);
  ASSERT_TRUE(url.has_value()) << param.input << ": " << describe(url.error());
  EXPECT_EQ(url->href(), param.href);
  EXPECT_EQ(url->host_port(), param.host);
  EXPECT_EQ(url->origin(), param.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlNormalize,
    testing::Values(
        NormalizeCase{"HTTPS://APP.Vumak.EXAMPLE/App/Ostrel?SV=1",
                      "https://app.vumak.example/App/Ostrel?SV=1", "app.vumak.example",
                      "https://app.vumak.example"},
        NormalizeCase{"https://app.vumak.example/app/my panel?a b#c d",
                      "https://app.vumak.example/app/my%20panel?a%20b#c%20d", "app.vumak.example",
                      "https://app.vumak.example"},
        NormalizeCase{"https://app.vumak.example/app/my%20panel",
                      "https://app.vumak.example/app/my%20panel", "app.vumak.example",
                      "https://app.vumak.example"},
        NormalizeCase{"https://app.vumak.example:8443/app", "https://app.vumak.example:8443/app",
                      "app.vumak.example:8443", "https://app.vumak.example:8443"},
        NormalizeCase{"https://app.vumak.example:443/", "https://app.vumak.example/",
                      "app.vumak.example", "https://app.vumak.example"},
        NormalizeCase{"https://app.vumak.example:0443/", "https://app.vumak.example/",
                      "app.vumak.example", "https://app.vumak.example"},
        NormalizeCase{"http://app.vumak.example:80/", "http://app.vumak.example/",
                      "app.vumak.example", "http://app.vumak.example"},
        NormalizeCase{"http://app.vumak.example:443/", "http://app.vumak.example:443/",
                      "app.vumak.example:443", "http://app.vumak.example:443"},
        NormalizeCase{"https://app.vumak.example", "https://app.vumak.example/",
                      "app.vumak.example", "https://app.vumak.example"},
        NormalizeCase{" \t https://app.vumak.example/a\n/b \x01", "https://app.vumak.example/a/b",
                      "app.vumak.example", "https://app.vumak.example"},
        NormalizeCase{"https:\\\\app.vumak.example\\app\\ostrel",
                      "https://app.vumak.example/app/ostrel", "app.vumak.example",
                      "https://app.vumak.example"},
        NormalizeCase{"https://app.vumak.example./", "https://app.vumak.example./",
                      "app.vumak.example.", "https://app.vumak.example."},
        NormalizeCase{"https://user:pa ss@app.vumak.example/",
                      "https://user:pa%20ss@app.vumak.example/", "app.vumak.example",
                      "https://app.vumak.example"},
        NormalizeCase{"https://app.vumak.example/a/./b/../c/%2e%2E/d",
                      "https://app.vumak.example/a/d", "app.vumak.example",
                      "https://app.vumak.example"},
        NormalizeCase{"https://app.vumak.example/a/b/..", "https://app.vumak.example/a/",
                      "app.vumak.example", "https://app.vumak.example"},
        NormalizeCase{"https://b\xC3\xBC"
                      "cher.example/",
                      "https://xn--bcher-kva.example/", "xn--bcher-kva.example",
                      "https://xn--bcher-kva.example"},
        NormalizeCase{"https://%41pp.vumak.example/", "https://app.vumak.example/",
                      "app.vumak.example", "https://app.vumak.example"},
        NormalizeCase{"https://APP\xE3\x80\x82vumak.example/", "https://app.vumak.example/",
                      "app.vumak.example", "https://app.vumak.example"}));

struct RelativeCase {
  const char* input;
  const char* base;
  const char* href;
};

void PrintTo(const RelativeCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.input) << " against " << c.base;
}

class UrlRelative : public testing::TestWithParam<RelativeCase> {};

TEST_P(UrlRelative, ResolvesAgainstBase) {
  const auto& param = GetParam();
  const auto base = parse(param.base);
  ASSERT_TRUE(base.has_value()) << param.base;
  const auto url = parse(param.input, &*base);
  ASSERT_TRUE(url.has_value()) << param.input << ": " << describe(url.error());
  EXPECT_EQ(url->href(), param.href);
}

INSTANTIATE_TEST_SUITE_P(
    Resolution, UrlRelative,
    testing::Values(
        RelativeCase{"../x", kPanelUrl, "https://app.vumak.example/x"},
        RelativeCase{"other", kPanelUrl, "https://app.vumak.example/app/other"},
        RelativeCase{"?q=1", kPanelUrl, "https://app.vumak.example/app/ostrel?q=1"},
        RelativeCase{"#top", kPanelUrl,
                     "https://app.vumak.example/app/ostrel?standalone=1&sv=1.0.0.2#top"},
        RelativeCase{"", kPanelUrl, kPanelUrl},
        RelativeCase{"/abs", kPanelUrl, "https://app.vumak.example/abs"},
        RelativeCase{"//play.vumak.example/p", kPanelUrl, "https://play.vumak.example/p"},
        RelativeCase{"https:rel", kPanelUrl, "https://app.vumak.example/app/rel"},
        RelativeCase{"http:rel", kPanelUrl, "http://rel/"},
        RelativeCase{"../../../../x", "https://h/a/b", "https://h/x"},
        RelativeCase{"#f", "mailto:someone@example", "mailto:someone@example#f"},
        RelativeCase{"x", "foo://host/a/b", "foo://host/a/x"},
        RelativeCase{"..", "file:///C:/demo", "file:///C:/"},
        RelativeCase{"/d:/x", "file:///c:/dir/file", "file:///d:/x"},
        RelativeCase{"y", "file:///c:/dir/file", "file:///c:/dir/y"}));

struct HostCase {
  const char* input;
  const char* hostname;
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

class UrlHost : public testing::TestWithParam<HostCase> {};

TEST_P(UrlHost, SerializesHost) {
  const auto& param = GetParam();
  const auto url = parse(param.input);
  ASSERT_TRUE(url.has_value()) << param.input << ": " << describe(url.error());
  EXPECT_EQ(url->hostname(), param.hostname);
  // The serialization must read back to the same host.
  const auto again = parse(url->href());
  ASSERT_TRUE(again.has_value()) << url->href();
  EXPECT_EQ(again->hostname(), param.hostname);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UrlHost,
    testing::Values(
        HostCase{"http://127.0.0.1/", "127.0.0.1"}, HostCase{"http://0x7f.1/", "127.0.0.1"},
        HostCase{"http://0177.0.0.1/", "127.0.0.1"}, HostCase{"http://2130706433/", "127.0.0.1"},
        HostCase{"http://4294967295/", "255.255.255.255"}, HostCase{"http://1.2.3.4./", "1.2.3.4"},
        HostCase{"http://0x/", "0.0.0.0"}, HostCase{"http://1.2.3.09a/", "1.2.3.09a"},
        HostCase{"http://[0:0:0:0:0:0:0:1]/", "[::1]"}, HostCase{"http://[::]/", "[::]"},
        HostCase{"http://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]"},
        HostCase{"http://[1:0:0:2:3:0:0:4]/", "[1::2:3:0:0:4]"},
        HostCase{"http://[1:2:3:4:5:6:7:0]/", "[1:2:3:4:5:6:7:0]"},
        HostCase{"http://[0:1:2:3:4:5:6:7]/", "[0:1:2:3:4:5:6:7]"},
        HostCase{"http://[ABCD::0012]/", "[abcd::12]"},
        HostCase{"http://[::ffff:192.168.0.1]/", "[::ffff:c0a8:1]"},
        HostCase{"foo://ExAmple.COM/", "ExAmple.COM"}, HostCase{"foo://0x7f.1/", "0x7f.1"},
        HostCase{"foo://h%C3%A9/", "h%C3%A9"}, HostCase{"foo://h\xC3\xA9/", "h%C3%A9"},
        HostCase{"http://xn--nxa.example/", "xn--nxa.example"},
        HostCase{"http://\xCE\xB2.example/", "xn--nxa.example"},
        HostCase{"http://a.b.c.XN--pokxncvks/", "a.b.c.xn--pokxncvks"},
        HostCase{"file://localhost/etc", ""}, HostCase{"file://server/share", "server"}));

TEST(UrlParse, FileUrlsGetDriveLettersAndEmptyHosts) {
  const auto drive = parse("file:///C|/Windows/x");
  ASSERT_TRUE(drive.has_value());
  EXPECT_EQ(drive->href(), "file:///C:/Windows/x");
  EXPECT_EQ(drive->host, "");

  const auto host_drive = parse("file://c:/x");
  ASSERT_TRUE(host_drive.has_value());
  EXPECT_EQ(host_drive->href(), "file:///c:/x");

  const auto up = parse("file:///C:/../..");
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->href(), "file:///C:/");
}

TEST(UrlParse, OpaquePathsAndNonSpecialPaths) {
  const auto mail = parse("mailto:Someone@Example.COM?subject=hi there");
  ASSERT_TRUE(mail.has_value());
  EXPECT_TRUE(mail->has_opaque_path);
  EXPECT_FALSE(mail->host.has_value());
  EXPECT_EQ(mail->pathname(), "Someone@Example.COM");
  EXPECT_EQ(mail->search(), "?subject=hi%20there");
  EXPECT_EQ(mail->origin(), "null");

  // A trailing space of an opaque path survives only as %20 before a query or fragment.
  const auto spaced = parse("sc:a b ?q");
  ASSERT_TRUE(spaced.has_value());
  EXPECT_EQ(spaced->pathname(), "a b%20");

  // A path that starts with an empty segment keeps "/." so it cannot read back as a host.
  const auto dotted = parse("web+demo:/.//not-a-host/");
  ASSERT_TRUE(dotted.has_value());
  EXPECT_EQ(dotted->href(), "web+demo:/.//not-a-host/");
  EXPECT_EQ(dotted->pathname(), "//not-a-host/");
  const auto again = parse(dotted->href());
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->host.has_value());

  const auto empty_host = parse("foo://?x");
  ASSERT_TRUE(empty_host.has_value());
  EXPECT_EQ(empty_host->host, "");
  EXPECT_EQ(empty_host->href(), "foo://?x");
}

struct OriginCase {
  const char* input;
  const char* origin;
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.input; }

class UrlOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(UrlOrigin, SerializesOrigin) {
  const auto url = parse(GetParam().input);
  ASSERT_TRUE(url.has_value()) << GetParam().input;
  EXPECT_EQ(url->origin(), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, UrlOrigin,
    testing::Values(OriginCase{"https://app.vumak.example/x", "https://app.vumak.example"},
                    OriginCase{"http://app.vumak.example/x", "http://app.vumak.example"},
                    OriginCase{"wss://h:1/", "wss://h:1"}, OriginCase{"ftp://h/", "ftp://h"},
                    OriginCase{"https://[::1]:8443/", "https://[::1]:8443"},
                    OriginCase{"blob:https://app.vumak.example/0b9e", "https://app.vumak.example"},
                    OriginCase{"blob:http://h:81/x", "http://h:81"},
                    OriginCase{"blob:ws://h/", "null"}, OriginCase{"blob:opaque", "null"},
                    OriginCase{"file:///etc/passwd", "null"},
                    OriginCase{"data:text/plain,x", "null"}, OriginCase{"foo://h/", "null"}));

struct FailureCase {
  const char* input;
  ParseError error;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

class UrlFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(UrlFailure, GivesError) {
  const auto url = parse(GetParam().input);
  ASSERT_FALSE(url.has_value()) << GetParam().input << " gave " << url->href();
  EXPECT_EQ(url.error(), GetParam().error) << GetParam().input << ": " << describe(url.error());
  EXPECT_FALSE(describe(url.error()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, UrlFailure,
    testing::Values(FailureCase{"app/ostrel", ParseError::MissingSchemeNonRelativeUrl},
                    FailureCase{"", ParseError::MissingSchemeNonRelativeUrl},
                    FailureCase{"https://", ParseError::HostMissing},
                    FailureCase{"https://user:pass@/", ParseError::HostMissing},
                    FailureCase{"https://:443/", ParseError::HostMissing},
                    FailureCase{"https://app vumak.example/", ParseError::DomainInvalidCodePoint},
                    FailureCase{"https://a%25b/", ParseError::DomainInvalidCodePoint},
                    FailureCase{"https://\xEF\xBF\xBD/", ParseError::DomainToAscii},
                    FailureCase{"https://%C2%AD/", ParseError::DomainToAscii},
                    FailureCase{"foo://ho^st/", ParseError::HostInvalidCodePoint},
                    FailureCase{"https://h:65536/", ParseError::PortOutOfRange},
                    FailureCase{"https://h:8a/", ParseError::PortInvalid},
                    FailureCase{"http://1.2.3.4.5/", ParseError::Ipv4TooManyParts},
                    FailureCase{"http://1.2.x.4/", ParseError::Ipv4NonNumericPart},
                    FailureCase{"http://256.1.1.1/", ParseError::Ipv4OutOfRangePart},
                    FailureCase{"http://1.2.3.256/", ParseError::Ipv4OutOfRangePart},
                    FailureCase{"http://4294967296/", ParseError::Ipv4OutOfRangePart},
                    FailureCase{"http://09/", ParseError::Ipv4NonNumericPart},
                    FailureCase{"http://[::1/", ParseError::Ipv6Unclosed},
                    FailureCase{"http://[:1]/", ParseError::Ipv6InvalidCompression},
                    FailureCase{"http://[1:2:3:4:5:6:7:8:9]/", ParseError::Ipv6TooManyPieces},
                    FailureCase{"http://[1::2::3]/", ParseError::Ipv6MultipleCompression},
                    FailureCase{"http://[1:2:3]/", ParseError::Ipv6TooFewPieces},
                    FailureCase{"http://[::g]/", ParseError::Ipv6InvalidCodePoint},
                    FailureCase{"http://[1:]/", ParseError::Ipv6InvalidCodePoint},
                    FailureCase{"http://[1:2:3:4:5:6:7:1.2.3.4]/",
                                ParseError::Ipv4InIpv6TooManyPieces},
                    FailureCase{"http://[::1.2.3.4.5]/", ParseError::Ipv4InIpv6InvalidCodePoint},
                    FailureCase{"http://[::1.02.3.4]/", ParseError::Ipv4InIpv6InvalidCodePoint},
                    FailureCase{"http://[::1.2.3.256]/", ParseError::Ipv4InIpv6OutOfRangePart},
                    FailureCase{"http://[::1.2.3]/", ParseError::Ipv4InIpv6TooFewParts}));

TEST(UrlParse, DescribesEveryError) {
  for (int e = 0; e <= static_cast<int>(ParseError::Unchanged); ++e) {
    const auto text = describe(static_cast<ParseError>(e));
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "unknown URL error") << e;
  }
}

TEST(UrlParse, SchemesAndDefaultPorts) {
  struct Case {
    const char* scheme;
    bool special;
    std::optional<std::uint16_t> port;
  };
  for (const Case& c : {Case{"http", true, 80}, Case{"https", true, 443}, Case{"ws", true, 80},
                        Case{"wss", true, 443}, Case{"ftp", true, 21},
                        Case{"file", true, std::nullopt}, Case{"HTTP", false, std::nullopt},
                        Case{"blob", false, std::nullopt}, Case{"", false, std::nullopt}}) {
    EXPECT_EQ(is_special_scheme(c.scheme), c.special) << c.scheme;
    EXPECT_EQ(default_port(c.scheme), c.port) << c.scheme;
  }
}

TEST(UrlParse, CredentialsAndPortRules) {
  const auto with_credentials = parse("https://u:p@h/");
  ASSERT_TRUE(with_credentials.has_value());
  EXPECT_TRUE(with_credentials->includes_credentials());
  EXPECT_FALSE(with_credentials->cannot_have_credentials_or_port());

  for (const char* input : {"file:///x", "file://host/x", "foo:/x", "foo:///x", "mailto:x"}) {
    const auto url = parse(input);
    ASSERT_TRUE(url.has_value()) << input;
    EXPECT_FALSE(url->includes_credentials()) << input;
    EXPECT_TRUE(url->cannot_have_credentials_or_port()) << input;
  }
}

}  // namespace
}  // namespace vumak::url
