/*
 * Checks through one table how signin_mode_of picks a mode from an argument vector. A flag counts
 * only as a whole argument with exact case and spelling, at any position including 0, and the
 * state flag beats the sign-out flag in either order.
 */
#include "signin_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vumak::signin {
namespace {

TEST(SigninModeSelection, WholeArgumentsAnywhereAndStateWins) {
  // The last row passes its length because a plain literal would end at the NUL: 15 characters of
  // the flag, the NUL and the x make 17. A comparison that stopped at the NUL would wrongly report
  // SignOut.
  const struct {
    std::vector<std::string> args;
    SigninMode mode;
  } cases[] = {
      {{}, SigninMode::None},
      {{"vumak-ostrel"}, SigninMode::None},
      {{"vumak-ostrel", "https://app.vumak.example/app/ostrel"}, SigninMode::None},
      {{"vumak-ostrel", "--vumak-signin-state"}, SigninMode::State},
      {{"vumak-ostrel", "--vumak-signout"}, SigninMode::SignOut},
      {{"vumak-ostrel", "https://app.vumak.example/x", "--vumak-signout"}, SigninMode::SignOut},
      {{"vumak-ostrel", "--vumak-signout", "--vumak-signin-state"}, SigninMode::State},
      {{"vumak-ostrel", "--vumak-signin-state", "--vumak-signout"}, SigninMode::State},
      {{"--vumak-signin-state"}, SigninMode::State},  // argument 0 counts
      {{"--vumak-signout", "x"}, SigninMode::SignOut},
      {{"vumak-ostrel", "--vumak-signout=1"}, SigninMode::None},
      {{"vumak-ostrel", "--vumak-signin-state=yes"}, SigninMode::None},
      {{"vumak-ostrel", "--VUMAK-SIGNOUT"}, SigninMode::None},
      {{"vumak-ostrel", "--vumak-Signin-State"}, SigninMode::None},
      {{"vumak-ostrel", " --vumak-signout"}, SigninMode::None},
      {{"vumak-ostrel", "--vumak-signout "}, SigninMode::None},
      {{"vumak-ostrel", "-vumak-signout"}, SigninMode::None},
      {{"vumak-ostrel", "--vumak-signin"}, SigninMode::None},
      {{"vumak-ostrel", std::string("--vumak-signout\0x", 17)}, SigninMode::None},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The brackets show argument borders and stray spaces in a failure message.
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(signin_mode_of(c.args), c.mode) << shown;
  }
}

}  // namespace
}  // namespace vumak::signin
