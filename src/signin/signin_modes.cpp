/*
 * Lets the process report or end the shared sign-in from the command line and stop there. The
 * arguments are mapped to a mode first; the chosen mode builds its own context, acts on the
 * record, prints one line and exits. With no mode argument, control returns to the caller and the
 * record has not been touched.
 */
#include "signin_modes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "shared_dir.h"
#include "shared_record.h"
#include "shared_sign_out.h"
#include "signin_context.h"

namespace vumak::signin {
namespace {

// A line that cannot be written is dropped; the exit code stays.
void print_line(int fd, const std::string& line) {
  [[maybe_unused]] const auto written = ::write(fd, line.data(), line.size());
}

}  // namespace

SigninMode signin_mode_of(std::span<const std::string> args) {
  const bool sign_out = std::ranges::find(args, "--vumak-signout") != args.end();
  // Both flags are looked up before either counts, so with "--vumak-signout --vumak-signin-state"
  // the state is printed and nothing is removed.
  const bool state = std::ranges::find(args, "--vumak-signin-state") != args.end();
  if (state) return SigninMode::State;
  if (sign_out) return SigninMode::SignOut;
  return SigninMode::None;
}

std::string_view signin_state_mode() {
  const SharedSignin signin = make_shared_signin(shared_dir());
  const auto record = load_shared_record(signin);
  return record && *record ? "signed in" : "signed out";
}

std::expected<bool, SigninError> signout_mode() {
  SharedSignin signin = make_shared_signin(shared_dir());
  return shared_sign_out(signin);
}

void run_signin_modes(std::span<const std::string> args) {
  switch (signin_mode_of(args)) {
    case SigninMode::None:
      return;
    case SigninMode::State:
      print_line(STDOUT_FILENO, "shared sign-in: " + std::string(signin_state_mode()) + "\n");
      std::exit(0);
    case SigninMode::SignOut: {
      // A missing record still exits with 0, so a script may sign out twice; 2 is left for a real
      // failure.
      const auto result = signout_mode();
      if (!result) {
        print_line(STDERR_FILENO, "shared sign-in: sign-out failed (" +
                                      std::string(code_word(result.error())) + ")\n");
        std::exit(2);
      }
      print_line(STDOUT_FILENO, *result ? "shared sign-in: signed out (record removed)\n"
                                        : "shared sign-in: signed out (no record)\n");
      std::exit(0);
    }
  }
}

}  // namespace vumak::signin
