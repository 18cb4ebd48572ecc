/*
 * Checks the switch that turns shared sign-in off, first as a pure function of a C string, then
 * through the environment variable. Sign-in stays on unless the value is a single 0 with optional
 * Unicode white space around it.
 */
#include "signin_switch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vumak::signin {
namespace {

TEST(SharedSigninSwitch, OnlyAZeroBetweenWhiteSpaceTurnsItOff) {
  // One literal is split after \xff because a hex escape would swallow the 0 that follows it.
  const struct {
    std::optional<std::string> value;  // nullopt: unset
    bool on;
  } cases[] = {
      {std::nullopt, true},
      {"0", false},
      {" 0 ", false},
      {"0\n", false},
      {"\t\r\n0\v\f", false},
      {"\u00a00\u3000", false},  // no-break and ideographic spaces are white space too
      {"\u20280\u2029", false},
      {"", true},
      {"   ", true},
      {"00", true},
      {"no", true},
      {"false", true},
      {"off", true},
      {"1", true},
      {"0 0", true},
      {"\u200b0", true},  // zero-width space is not white space
      {"\xff"
       "0",
       true},  // not UTF-8
      {"0\xc3", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shared_signin_enabled_by(c.value ? c.value->c_str() : nullptr), c.on)
        << (c.value ? "\"" + *c.value + "\"" : "unset");
  }
}

// The value changes twice within one process, so a result cached at the first call would fail
// here.
TEST(SharedSigninSwitch, ReadsTheEnvironmentAtEachUse) {
  ::setenv("VUMAK_SHARED_SIGNIN", " 0 ", 1);
  EXPECT_FALSE(shared_signin_enabled());
  ::setenv("VUMAK_SHARED_SIGNIN", "00", 1);
  EXPECT_TRUE(shared_signin_enabled());
  ::unsetenv("VUMAK_SHARED_SIGNIN");
  EXPECT_TRUE(shared_signin_enabled());
}

}  // namespace
}  // namespace vumak::signin
