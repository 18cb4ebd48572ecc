/*
 * Pins values that other code can depend on: the word for each sign-in error, how network and lock
 * errors map onto those errors, which bytes a header value may hold, and the client's timeouts and
 * user agent. Each check compares a returned value with a literal.
 */
#include "signin_error.h"

#include <gtest/gtest.h>

namespace vumak::signin {
namespace {

TEST(SigninError, CodeWordsAndMappings) {
  const struct {
    SigninError error;
    std::string_view word;
  } words[] = {
      {SigninError::Busy, "busy"},           {SigninError::Refused, "refused"},
      {SigninError::NoVault, "no-vault"},    {SigninError::BadToken, "bad-token"},
      {SigninError::BadTicket, "bad-ticket"}, {SigninError::Unavailable, "unavailable"},
      {SigninError::BadReply, "bad-reply"},
  };
  for (const auto& w : words) EXPECT_EQ(code_word(w.error), w.word);

  // Network errors have their own code_word overload, so the table also shows that it gives the
  // same word as the sign-in error each one maps to.
  const struct {
    NetError net;
    SigninError signin;
    std::string_view word;
  } nets[] = {
      {NetError::Refused, SigninError::Refused, "refused"},
      {NetError::Unavailable, SigninError::Unavailable, "unavailable"},
      {NetError::BadReply, SigninError::BadReply, "bad-reply"},
  };
  for (const auto& n : nets) {
    EXPECT_EQ(to_signin_error(n.net), n.signin);
    EXPECT_EQ(code_word(n.net), n.word);
  }
  // The numbers themselves are fixed, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(NetError::Refused), 0);
  EXPECT_EQ(static_cast<int>(NetError::Unavailable), 1);
  EXPECT_EQ(static_cast<int>(NetError::BadReply), 2);

  // Both kinds of lock failure become Busy, so the difference between them and the message text do
  // not survive the mapping.
  EXPECT_EQ(to_signin_error(LockError{LockError::Kind::Busy, {}}), SigninError::Busy);
  EXPECT_EQ(to_signin_error(LockError{LockError::Kind::Io, "No space left on device"}), SigninError::Busy);
}

TEST(SigninClient, HeaderValues) {
  EXPECT_TRUE(header_value_valid("Bearer abc.DEF-_~+/="));
  // Tab is the one control character accepted here; bytes above 0x7F, such as UTF-8 text, pass as
  // well.
  EXPECT_TRUE(header_value_valid("Bearer a\tb"));
  EXPECT_TRUE(header_value_valid("Bearer \xC3\xA9"));
  for (const char c : {'\n', '\r', '\0', '\x01', '\x1F', '\x7F'}) {
    // Adding a char to a std::string keeps a NUL as a real byte, so the check must look past it
    // instead of stopping at a C string's end.
    EXPECT_FALSE(header_value_valid(std::string("Bearer a") + c + "b")) << int(c);
  }
}

TEST(SigninClient, Options) {
  const auto configured = SigninClient::configured_options();
  EXPECT_EQ(configured.connect_timeout, std::chrono::seconds(4));
  EXPECT_EQ(configured.request_timeout, std::chrono::seconds(8));
  EXPECT_EQ(configured.user_agent, "VumakDesktop-Signin/0.1.0");
  const auto plain = SigninClient::plain_options();
  EXPECT_EQ(plain.connect_timeout, std::nullopt);
  EXPECT_EQ(plain.request_timeout, std::chrono::seconds(30));
  EXPECT_EQ(plain.user_agent, std::nullopt);
  // The shared client carries the 8 second limit of the configured options, not the 30 seconds of
  // the plain ones.
  EXPECT_EQ(signin_client().options().request_timeout, std::chrono::seconds(8));
}

}  // namespace
}  // namespace vumak::signin
