// The signed-out check against a real marker file and a window stand-in.
#include "sign_out_propagation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "last_seen.h"

namespace vumak::signin {
namespace {

namespace fs = std::filesystem;

const std::string start = "https://app.vumak.example/app/ostrel?standalone=1&sv=1.0.0.2";
// Compared with all of the captured standard error, so a doubled line fails as well as a missing
// one.
const std::string log_line =
    "[vumak-signin] signed out elsewhere: clearing this app's cookies and showing the sign-in "
    "wall\n";

// Records the calls in their order, since the tests compare whole sequences. The mutex serves the
// test in which four threads share one window; the tests read the events without it, once the
// checks have returned or been joined.
class FakeWindow : public SignedOutWindow {
 public:
  void clear_browsing_data() override {
    std::lock_guard lock(mutex);
    events.push_back("clear");
  }
  bool navigate(const std::string& address) override {
    std::lock_guard lock(mutex);
    events.push_back("navigate " + address);
    return accepts_navigation;
  }
  bool answers() override {
    std::lock_guard lock(mutex);
    events.push_back("answers");
    return alive;
  }

  std::mutex mutex;
  std::vector<std::string> events;
  // Independent of each other: a window can be alive and still turn a navigation down.
  bool alive = true;
  bool accepts_navigation = true;
};

// Gives each test an empty marker directory and sets the process-wide stamp back to 0, which would
// otherwise carry over from the test before.
class SignedOutCheck : public testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "vumak-check-XXXXXX").string();
    // mkdtemp fills in the X's in place, so the string holds the real path only after this call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    ::setenv("VUMAK_SIGNIN_DIR", dir_.c_str(), 1);
    LAST_SEEN_SIGNED_OUT_AT.store(0);
  }
  void TearDown() override {
    ::unsetenv("VUMAK_SIGNIN_DIR");
    fs::remove_all(dir_);
  }

  // The temporary stream closes at the end of the statement, so the text is in the file before a
  // check reads it; an older marker is overwritten.
  void write_marker(const std::string& text) { std::ofstream(dir_ / "signed-out-at") << text; }

  // Runs the check with standard error captured.
  bool check(FakeWindow& window, const std::string& address, std::string* logged) {
    testing::internal::CaptureStderr();
    const bool answered = check_signed_out_elsewhere(window, address);
    *logged = testing::internal::GetCapturedStderr();
    return answered;
  }

  fs::path dir_;
};

// No row holds a stamp greater than the seen one; an equal stamp is no news either. The check must
// then log nothing, leave the seen stamp alone and return just what the window answers.
TEST_F(SignedOutCheck, AMarkerThatIsNoNewsOnlyAsksWhetherTheWindowAnswers) {
  const struct {
    std::optional<std::string> marker;
    std::int64_t seen;
  } cases[] = {
      {std::nullopt, 0},
      {"abc", 0},
      {"-5", 0},
      {"0", 0},
      {"", 0},
      {"1700000000000", 1700000000000},
      {"1700000000000", 1800000000000},
      {"99999999999999999999", 0},  // out of range reads as 0
  };
  for (const auto& c : cases) {
    for (const bool alive : {true, false}) {
      SCOPED_TRACE((c.marker ? *c.marker : "no marker") + (alive ? " alive" : " gone"));
      // Removes the marker of the previous row, so that the row without one really has no file.
      fs::remove(dir_ / "signed-out-at");
      if (c.marker) write_marker(*c.marker);
      LAST_SEEN_SIGNED_OUT_AT.store(c.seen);
      FakeWindow window;
      window.alive = alive;
      std::string logged;
      EXPECT_EQ(check(window, start, &logged), alive);
      EXPECT_EQ(logged, "");
      EXPECT_EQ(window.events, std::vector<std::string>{"answers"});
      EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), c.seen);
    }
  }
}

TEST_F(SignedOutCheck, ANewerStampReactsOnceThenStaysQuiet) {
  LAST_SEEN_SIGNED_OUT_AT.store(1000);
  // The line break after the number must not spoil the reading: 1001 is greater than 1000, so this
  // is news.
  write_marker("1001\n");
  FakeWindow window;
  std::string logged;
  EXPECT_TRUE(check(window, start, &logged));
  EXPECT_EQ(logged, log_line);
  // No "answers" follows, because the accepted navigation already is the answer. The clearing has
  // to come first: ShellSignedOutWindow holds it back for the navigation after it.
  EXPECT_EQ(window.events, (std::vector<std::string>{"clear", "navigate " + start}));
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 1001);

  // The file still says 1001, but so does the seen stamp now, and the same marker is no longer
  // news.
  window.events.clear();
  EXPECT_TRUE(check(window, start, &logged));
  EXPECT_EQ(logged, "");
  EXPECT_EQ(window.events, std::vector<std::string>{"answers"});

  // The marker grows again: news again.
  write_marker("2000");
  window.events.clear();
  EXPECT_TRUE(check(window, start, &logged));
  EXPECT_EQ(logged, log_line);
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 2000);
}

TEST_F(SignedOutCheck, TheReactionNavigatesToTheParsedAddressOrNowhere) {
  const struct {
    std::string address;
    bool accepts;
    std::vector<std::string> events;
    bool answered;
  } cases[] = {
      {start, true, {"clear", "navigate " + start}, true},
      {start, false, {"clear", "navigate " + start}, false},
      // Serialized as the parser gives it.
      {"HTTPS://APP.vumak.example/app/ostrel?a b",
       true,
       {"clear", "navigate https://app.vumak.example/app/ostrel?a%20b"},
       true},
      // No absolute address: no navigation, and the answer is whether the window answers.
      {"not an address", true, {"clear", "answers"}, true},
      {"/app/ostrel", true, {"clear", "answers"}, true},
  };
  // Rises with each row, from 11 on, because the seen stamp of the row before stays in force and a
  // repeated one would cause no reaction.
  std::int64_t stamp = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    write_marker(std::to_string(++stamp));
    FakeWindow window;
    // Where this is false the check returns false although the window is still alive: after a
    // reaction, the navigation decides.
    window.accepts_navigation = c.accepts;
    std::string logged;
    EXPECT_EQ(check(window, c.address, &logged), c.answered);
    EXPECT_EQ(logged, log_line);
    EXPECT_EQ(window.events, c.events);
  }
}

// Four checks share one window and one stamp. The one that raises the seen stamp clears and
// navigates; the other three find it already raised and only ask whether the window answers.
TEST_F(SignedOutCheck, ChecksThatReadTheSameStampAtOnceReactOnce) {
  FakeWindow window;
  for (int round = 1; round <= 50; ++round) {
    // 10, 20, 30 and so on: each round's stamp is above the last, so each round has news.
    write_marker(std::to_string(round * 10));
    window.events.clear();
    std::atomic<bool> go{false};
    std::vector<std::thread> checks;
    for (int i = 0; i < 4; ++i) {
      checks.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        check_signed_out_elsewhere(window, start);
      });
    }
    // Captured once around all four threads, before they are let go. The fixture's helper would
    // start a capture per call, and only one can be active at a time.
    testing::internal::CaptureStderr();
    go.store(true);
    for (auto& t : checks) t.join();
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_EQ(logged, log_line) << "round " << round;
    ASSERT_EQ(std::count(window.events.begin(), window.events.end(), "clear"), 1);
    ASSERT_EQ(std::count(window.events.begin(), window.events.end(), "answers"), 3);
  }
}

TEST_F(SignedOutCheck, TheOwnSignOutsStampIsNotNewsWhileItRuns) {
  // Seen 5 against marker 6 would be news; only the guard below keeps the check quiet.
  LAST_SEEN_SIGNED_OUT_AT.store(5);
  write_marker("6");
  FakeWindow window;
  std::string logged;
  {
    const OwnSignOut own;
    EXPECT_TRUE(check(window, start, &logged));
    EXPECT_EQ(logged, "");
    EXPECT_EQ(window.events, std::vector<std::string>{"answers"});
    // The check leaves the stamp at 5 rather than using it up silently; raising it is the task of
    // the command that holds the guard.
    EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 5);
  }
  // Had the command not recorded it, the next check takes it up.
  window.events.clear();
  EXPECT_TRUE(check(window, start, &logged));
  EXPECT_EQ(logged, log_line);
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 6);
}

TEST(SignedOutWindow, OnlyAClosedWindowOrAnEndedLoopStopsTheWatching) {
  using shell::Error;
  using shell::ErrorKind;
  // A failed read alone is not enough to stop: the first error row still counts as answering, and
  // just the two final kinds give false.
  const struct {
    std::expected<std::string, Error> address;
    bool answers;
  } cases[] = {
      {start, true},
      {std::unexpected(Error{ErrorKind::Operation, "the webview has no address"}), true},
      {std::unexpected(Error{ErrorKind::WindowClosed, "the window is closed"}), false},
      {std::unexpected(Error{ErrorKind::LoopEnded, "the event loop has ended"}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_answers(c.address), c.answers)
        << (c.address ? *c.address : c.address.error().message);
  }
}

}  // namespace
}  // namespace vumak::signin
