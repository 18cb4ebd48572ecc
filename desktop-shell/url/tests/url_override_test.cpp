// The basic URL parser with a state override, as the URL setters and URL Pattern's
// canonicalization run it, and the username/password setters.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vumak/url/url.h"

namespace vumak::url {
namespace {

// Runs `state` over `input` on the URL parsed from `start` ("" starts from a new URL record,
// the dummy URL that URL Pattern uses). `prepare` readies the record as the setter does first.
struct OverrideCase {
  const char* start;
  State state;
  const char* input;
  std::optional<ParseError> error;  // nullopt: success
  const char* href;                 // the URL afterwards
};

void PrintTo(const OverrideCase& c, std::ostream* os) {
  *os << "state " << static_cast<int>(c.state) << " with " << testing::PrintToString(c.input)
      << " on " << testing::PrintToString(c.start);
}

Url start_url(const char* start) {
  if (*start == '\0') return Url{};
  auto url = parse(start);
  EXPECT_TRUE(url.has_value()) << start;
  return url.value_or(Url{});
}

// What the URL API setters do before running the parser.
void prepare(Url& url, State state) {
  switch (state) {
    case State::PathStart:
      url.path.clear();
      break;
    case State::Query:
      url.query.emplace();
      break;
    case State::Fragment:
      url.fragment.emplace();
      break;
    default:
      break;
  }
}

class UrlOverride : public testing::TestWithParam<OverrideCase> {};

TEST_P(UrlOverride, ChangesTheRecord) {
  const auto& param = GetParam();
  Url url = start_url(param.start);
  prepare(url, param.state);
  const auto result = parse_with_override(param.input, url, param.state);
  if (param.error) {
    ASSERT_FALSE(result.has_value()) << param.input;
    EXPECT_EQ(result.error(), *param.error) << describe(result.error());
  } else {
    EXPECT_TRUE(result.has_value()) << param.input << ": " << describe(result.error());
  }
  EXPECT_EQ(url.href(), param.href);
}

INSTANTIATE_TEST_SUITE_P(
    Protocol, UrlOverride,
    testing::Values(
        OverrideCase{"https://app.vumak.example/p", State::SchemeStart, "http:", std::nullopt,
                     "http://app.vumak.example/p"},
        OverrideCase{"https://h/", State::SchemeStart, "WSS:", std::nullopt, "wss://h/"},
        OverrideCase{"http://h:8080/", State::SchemeStart, "https:", std::nullopt,
                     "https://h:8080/"},
        OverrideCase{"http://h:443/", State::SchemeStart, "https:", std::nullopt, "https://h/"},
        OverrideCase{"foo://h/", State::SchemeStart, "bar:ignored", std::nullopt, "bar://h/"},
        OverrideCase{"https://h/", State::SchemeStart, "foo:", ParseError::Unchanged, "https://h/"},
        OverrideCase{"foo://h/", State::SchemeStart, "https:", ParseError::Unchanged, "foo://h/"},
        OverrideCase{"https://u@h/", State::SchemeStart, "file:", ParseError::Unchanged,
                     "https://u@h/"},
        OverrideCase{"https://h:81/", State::SchemeStart, "file:", ParseError::Unchanged,
                     "https://h:81/"},
        OverrideCase{"file:///x", State::SchemeStart, "https:", ParseError::Unchanged, "file:///x"},
        OverrideCase{"https://h/", State::SchemeStart, "1http:", ParseError::InvalidScheme,
                     "https://h/"},
        OverrideCase{"https://h/", State::SchemeStart, "ht tp:", ParseError::InvalidScheme,
                     "https://h/"},
        OverrideCase{"https://h/", State::SchemeStart, "http", ParseError::InvalidScheme,
                     "https://h/"},
        OverrideCase{"", State::SchemeStart, "foo:", std::nullopt, "foo:"}));

INSTANTIATE_TEST_SUITE_P(
    Hostname, UrlOverride,
    testing::Values(
        OverrideCase{"https://app.vumak.example/p", State::Hostname, "PLAY.Vumak.example",
                     std::nullopt, "https://play.vumak.example/p"},
        OverrideCase{"https://h:1/p", State::Hostname, "[0::1]", std::nullopt, "https://[::1]:1/p"},
        OverrideCase{"https://h/p", State::Hostname, "a/b?c", std::nullopt, "https://a/p"},
        OverrideCase{"https://h/p", State::Hostname, "0x7f.1", std::nullopt, "https://127.0.0.1/p"},
        OverrideCase{"https://h/p", State::Hostname, "other:8080", ParseError::HostInvalidCodePoint,
                     "https://h/p"},
        OverrideCase{"https://h/p", State::Hostname, "", ParseError::HostMissing, "https://h/p"},
        OverrideCase{"https://h/p", State::Hostname, "a b", ParseError::DomainInvalidCodePoint,
                     "https://h/p"},
        OverrideCase{"foo://u@h/p", State::Hostname, "", ParseError::HostMissing, "foo://u@h/p"},
        OverrideCase{"foo://h/p", State::Hostname, "", std::nullopt, "foo:///p"},
        OverrideCase{"", State::Hostname, "ExAmple.%41", std::nullopt, "://ExAmple.%41"},
        OverrideCase{"file:///x", State::Hostname, "localhost", std::nullopt, "file:///x"},
        OverrideCase{"file:///x", State::Hostname, "Server", std::nullopt, "file://server/x"},
        // The host setter also takes a port.
        OverrideCase{"https://h/p", State::Host, "other:8443", std::nullopt,
                     "https://other:8443/p"}));

INSTANTIATE_TEST_SUITE_P(
    Port, UrlOverride,
    testing::Values(
        OverrideCase{"https://h/", State::Port, "8443", std::nullopt, "https://h:8443/"},
        OverrideCase{"https://h:8443/", State::Port, "443", std::nullopt, "https://h/"},
        OverrideCase{"https://h/", State::Port, "0081", std::nullopt, "https://h:81/"},
        OverrideCase{"https://h/", State::Port, "8080abc", std::nullopt, "https://h:8080/"},
        OverrideCase{"https://h/", State::Port, "", ParseError::PortInvalid, "https://h/"},
        OverrideCase{"https://h/", State::Port, "abc", ParseError::PortInvalid, "https://h/"},
        OverrideCase{"https://h/", State::Port, "65536", ParseError::PortOutOfRange, "https://h/"},
        OverrideCase{"https://h/", State::Port, "65535", std::nullopt, "https://h:65535/"}));

INSTANTIATE_TEST_SUITE_P(
    Pathname, UrlOverride,
    testing::Values(
        OverrideCase{"https://h/old", State::PathStart, "/app/ostrel", std::nullopt,
                     "https://h/app/ostrel"},
        OverrideCase{"https://h/old", State::PathStart, "app", std::nullopt, "https://h/app"},
        OverrideCase{"https://h/old", State::PathStart, "/a b/./c/../d?e#f", std::nullopt,
                     "https://h/a%20b/d%3Fe%23f"},
        OverrideCase{"https://h/old", State::PathStart, "\\a\\b", std::nullopt, "https://h/a/b"},
        OverrideCase{"https://h/old", State::PathStart, "", std::nullopt, "https://h/"},
        OverrideCase{"foo://h/old", State::PathStart, "\\a\\b", std::nullopt, "foo://h/\\a\\b"},
        OverrideCase{"", State::PathStart, "/x/y", std::nullopt, ":/x/y"},
        OverrideCase{"", State::PathStart, "", std::nullopt, ":/"}));

INSTANTIATE_TEST_SUITE_P(
    SearchAndHash, UrlOverride,
    testing::Values(OverrideCase{"https://h/p?old", State::Query, "a b&c='d'#e", std::nullopt,
                                 "https://h/p?a%20b&c=%27d%27%23e"},
                    OverrideCase{"foo://h/p", State::Query, "c='d'", std::nullopt,
                                 "foo://h/p?c='d'"},
                    OverrideCase{"https://h/p#old", State::Fragment, "a b`#<>", std::nullopt,
                                 "https://h/p#a%20b%60#%3C%3E"},
                    OverrideCase{"", State::Query, "x y", std::nullopt, ":?x%20y"},
                    OverrideCase{"", State::Fragment, "x\xC3\xA9", std::nullopt, ":#x%C3%A9"}));

TEST(UrlOverride, OpaquePathAsUrlPatternCanonicalizesIt) {
  Url url;
  url.has_opaque_path = true;
  url.path.assign(1, std::string{});
  ASSERT_TRUE(parse_with_override("a b\xC3\xA9", url, State::OpaquePath).has_value());
  EXPECT_EQ(url.pathname(), "a b%C3%A9");
}

TEST(UrlOverride, QueryAndFragmentNeedNotExistBeforehand) {
  Url url = start_url("https://h/");
  ASSERT_TRUE(parse_with_override("q", url, State::Query).has_value());
  ASSERT_TRUE(parse_with_override("f", url, State::Fragment).has_value());
  EXPECT_EQ(url.href(), "https://h/?q#f");
}

TEST(UrlOverride, StatesThatNeedABaseFailWithoutOne) {
  for (const State state : {State::NoScheme, State::Relative, State::RelativeSlash}) {
    Url url;
    EXPECT_FALSE(parse_with_override("x", url, state).has_value());
  }
}

TEST(UrlSetters, UsernameAndPasswordArePercentEncoded) {
  Url url = start_url("https://app.vumak.example/");
  url.set_username("us er@x:y");
  url.set_password("p:w/\xC3\xA9");
  EXPECT_EQ(url.username, "us%20er%40x%3Ay");
  EXPECT_EQ(url.password, "p%3Aw%2F%C3%A9");
  EXPECT_EQ(url.href(), "https://us%20er%40x%3Ay:p%3Aw%2F%C3%A9@app.vumak.example/");

  url.set_password("");
  EXPECT_EQ(url.href(), "https://us%20er%40x%3Ay@app.vumak.example/");
  url.set_username("");
  EXPECT_EQ(url.href(), "https://app.vumak.example/");
}

}  // namespace
}  // namespace vumak::url
