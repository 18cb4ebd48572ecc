/*
 * Tests reading text aloud through the command-line client `spd-say`. The first tests cover the
 * pure steps that turn a text, a language and a rate into an argument vector; the later ones run
 * the speech commands themselves. For these the fixture points PATH at a folder of its own, where
 * a small script appends each call to a log that the test reads back. A speech leaves two lines,
 * the cancel and then the text. PATH belongs to the whole process, so these tests must not overlap
 * within one process.
 */
#include "speech.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "dispatcher.h"

namespace vumak::app {
namespace {

using Args = std::vector<std::string>;

// `times` counts units, not bytes, so a unit may be a character of several bytes.
std::string repeat(std::string_view unit, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += unit;
  return s;
}

TEST(SpeechRate, TableOfRatesInSinglePrecision) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The number is (rate - 1) * 100, rounded and held between -90 and 100: 0.125 gives -87.5 and so
  // -88, 3.0 gives 200 and so 100. The float 1.255f lies slightly below 1.255, but its product
  // rounds up to 25.5 in single precision and gives 26; worked out in double it would stay below
  // the half and give 25. NaN needs its own answer, 0, because converting it to an integer is
  // undefined.
  const struct {
    float rate;
    std::int32_t number;
  } cases[] = {
      {1.0f, 0},    {0.5f, -50},  {0.75f, -25},  {1.5f, 50},   {2.0f, 100},
      {3.0f, 100},  {1e30f, 100}, {inf, 100},    {0.1f, -90},  {0.0f, -90},
      {-1.0f, -90}, {-inf, -90},  {0.125f, -88}, {1.234f, 23}, {1.255f, 26},
      {1.005f, 0},  {nan, 0},     {0.999f, 0},   {0.994f, -1}, {0.995f, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(speech_rate_number(c.rate), c.number) << "rate " << c.rate;
  }
  // The halfway case of the table is exact only in single precision.
  EXPECT_EQ((1.255f - 1.0f) * 100.0f, 25.5f);
}

TEST(SpeechText, CutCountsScalarValuesAndBlankTestTrims) {
  const std::string word = "سلام";  // 4 scalar values, 8 bytes
  // The limit is 400 scalar values, not bytes: 101 words are 404 values in 808 bytes and are cut
  // to 100 words in 800 bytes. The cut itself trims nothing, so " word " keeps its blanks.
  const struct {
    std::string text;
    std::string cut;
    bool blank;
  } cases[] = {
      {"", "", true},
      {"hello", "hello", false},
      {repeat("a", 401), repeat("a", 400), false},
      {repeat("a", 400), repeat("a", 400), false},
      {repeat(word, 100), repeat(word, 100), false},
      {repeat(word, 101), repeat(word, 100), false},
      {repeat("\U0001F600", 401), repeat("\U0001F600", 400), false},
      {" \n\t \r\n", " \n\t \r\n", true},
      {"\u00a0\u3000\u2028", "\u00a0\u3000\u2028", true},
      {repeat(" ", 400) + "word", repeat(" ", 400), true},
      {" word ", " word ", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cut_speech_text(c.text), c.cut) << c.text;
    // Blankness is judged on the cut text: a word that follows 400 blanks is cut away, and what is
    // left is blank.
    EXPECT_EQ(is_blank_speech_text(cut_speech_text(c.text)), c.blank) << c.text;
  }
}

TEST(SpeechText, NulCharactersAreDroppedBeforeTheCut) {
  const std::string nul(1, '\0');
  // A program argument ends at its first NUL, so one left in the text would swallow the rest. The
  // order matters too: of 500 NULs and 401 letters, 400 letters remain, whereas cutting first
  // would keep nothing but NULs.
  const struct {
    std::string text;
    std::string spoken;
    bool blank;
  } cases[] = {
      {"plain", "plain", false},
      {"first" + nul + "second", "firstsecond", false},
      {nul + nul + "x" + nul, "x", false},
      {nul, "", true},
      {nul + " " + nul + "\n", " \n", true},
      {repeat(nul, 500) + repeat("c", 401), repeat("c", 400), false},
      {repeat("c" + nul, 401), repeat("c", 400), false},
  };
  for (const auto& c : cases) {
    // PrintToString shows the NULs as escapes in a failure message.
    EXPECT_EQ(spoken_text(c.text), c.spoken) << testing::PrintToString(c.text);
    EXPECT_EQ(is_blank_speech_text(spoken_text(c.text)), c.blank) << testing::PrintToString(c.text);
  }
}

TEST(SpeechArguments, VectorsForTextLanguageAndRate) {
  const std::optional<std::string> none;
  // The vector is "-r" and the number, then "-l" and the language if one is given, then "--" if
  // the text begins with "-", and last the text as a single argument. The language ends at its
  // first "-" or "_": "zh_Hant-TW" gives "zh". "-IR" gives an empty language, which is still
  // passed, whereas no language leaves out the pair. " -e" begins with a blank and needs no "--".
  const struct {
    std::string text;
    std::optional<std::string> lang;
    float rate;
    Args args;
  } cases[] = {
      {"hi", none, 1.0f, {"-r", "0", "hi"}},
      {"hi", "fa-IR", 1.0f, {"-r", "0", "-l", "fa", "hi"}},
      {"hi", "en_US", 0.5f, {"-r", "-50", "-l", "en", "hi"}},
      {"hi", "-IR", 1.5f, {"-r", "50", "-l", "", "hi"}},
      {"hi", "", 2.0f, {"-r", "100", "-l", "", "hi"}},
      {"hi", "de", 0.0f, {"-r", "-90", "-l", "de", "hi"}},
      {"hi", "zh_Hant-TW", 1.0f, {"-r", "0", "-l", "zh", "hi"}},
      {" two words ", none, 1.255f, {"-r", "26", " two words "}},
      {repeat("b", 401), none, 1.0f, {"-r", "0", repeat("b", 400)}},
      // A text that begins with "-" would be read as options: it comes after "--".
      {"-C", none, 1.0f, {"-r", "0", "--", "-C"}},
      {"- first item", "fa-IR", 1.0f, {"-r", "0", "-l", "fa", "--", "- first item"}},
      {"-v", none, 0.5f, {"-r", "-50", "--", "-v"}},
      {"--help", none, 1.0f, {"-r", "0", "--", "--help"}},
      {"-", none, 1.0f, {"-r", "0", "--", "-"}},
      {repeat("-", 401), none, 1.0f, {"-r", "0", "--", repeat("-", 400)}},
      {" -e", none, 1.0f, {"-r", "0", " -e"}},
      {"a-b", none, 1.0f, {"-r", "0", "a-b"}},
      // NUL characters are dropped, so the rest is spoken and a hidden "-" is still seen.
      {std::string("one\0two", 7), none, 1.0f, {"-r", "0", "onetwo"}},
      {std::string("\0-e", 3), none, 1.0f, {"-r", "0", "--", "-e"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(speech_arguments(c.text, c.lang, c.rate), c.args) << c.text;
  }
}

// A PATH of one temporary folder holding `which` and, when asked, a recording `spd-say`
// that writes each call as "<arg><arg>..." on a line of its own.
class SpeechClient : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test programs that run at the same time out of each
    // other's folders.
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("speech-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run with the same process id could still hold a log.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // PATH will name this folder alone, so the look-up finds `which` only through this link.
    std::filesystem::create_symlink("/usr/bin/which", dir_ / "which");
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    saved_path_ = path ? path : "";
    ::setenv("PATH", dir_.c_str(), 1);
  }

  // Runs after a failed assertion too, so the next test gets the real PATH back.
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    // Removes the link to `which`, not the program it points to.
    std::filesystem::remove_all(dir_);
  }

  // The script uses only what the shell has built in, since PATH offers no other tools. Each
  // argument gets its own brackets, so an empty one shows as "<>" and blanks inside one stay
  // visible.
  void install_client(std::string_view interpreter = "/bin/sh") {
    const auto script = dir_ / "spd-say";
    // The stream is a temporary and closes at the end of this statement. Linux refuses to run a
    // file that is still open for writing.
    std::ofstream(script) << "#!" << interpreter << "\n"
                          << "for a in \"$@\"; do printf '<%s>' \"$a\" >>'" << log().string()
                          << "'; done\necho >>'" << log().string() << "'\n";
    // `which` reports only files that may be executed.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  // A client that reads its arguments with the GNU option parser, as spd-say does, and
  // records each call as its options in braces, then its text operands in angle brackets;
  // "<invalid>" when the parser refuses the arguments.
  void install_parsing_client() {
    const auto script = dir_ / "spd-say";
    // getopt is called by its full path because PATH does not reach it. It prints the options
    // first, then "--", then the operands, quoted so that `eval set` restores them exactly. The
    // loop writes words up to the "--", and the shift after it drops that mark: "-r 0 -l fa -- -v"
    // is recorded as "{-r}{0}{-l}{fa}<-v>".
    std::ofstream(script)
        << "#!/bin/sh\n"
        << "log='" << log().string() << "'\n"
        << "parsed=$(/usr/bin/getopt -q -n spd-say"
        << " -o 'r:p:R:i:o:OI:l:t:Ly:c:k:m:sxeP:N:n:wSCvh'"
        << " -l 'rate:,pitch:,pitch-range:,volume:,output-module:,list-output-modules,"
        << "sound-icon:,language:,voice-type:,list-synthesis-voices,synthesis-voice:,"
        << "character:,key:,punctuation-mode:,spelling,ssml,pipe-mode,priority:,"
        << "application-name:,connection-name:,wait,stop,cancel,version,help'"
        << " -- \"$@\") || { echo '<invalid>' >>\"$log\"; exit 1; }\n"
        << "eval set -- \"$parsed\"\n"
        << "while [ \"$1\" != -- ]; do printf '{%s}' \"$1\" >>\"$log\"; shift; done; shift\n"
        << "for a in \"$@\"; do printf '<%s>' \"$a\" >>\"$log\"; done\necho >>\"$log\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  void remove_client() { std::filesystem::remove(dir_ / "spd-say"); }

  std::filesystem::path log() const { return dir_ / "calls.log"; }

  // Before the first call there is no log; the stream then fails to open and the result is empty.
  std::vector<std::string> calls() const {
    std::ifstream in(log());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The speaking child is not waited for, so its line arrives some time after the answer.
  std::vector<std::string> wait_for_calls(std::size_t count) const {
    // The 20 seconds are only an upper bound, since the loop ends as soon as enough lines are
    // there. When time runs out the shorter list is returned, so callers must check its size.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto lines = calls();
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      lines = calls();
    }
    return lines;
  }

 private:
  std::filesystem::path dir_;
  // PATH as it was before the test.
  std::string saved_path_;
};

TEST_F(SpeechClient, LookUpFindsTheBareNameOnlyWhenWhichSucceeds) {
  // The folder holds only `which` so far, so a client installed on the machine is not seen.
  EXPECT_EQ(find_spd_say(), std::nullopt);
  install_client();
  EXPECT_EQ(find_spd_say(), "spd-say");
  EXPECT_TRUE(calls().empty());  // the look-up does not run the client
}

TEST_F(SpeechClient, SpeakCancelsThenSpeaksWithTheExactArguments) {
  install_client();
  // `line` is the expected log line of the speech; the cancel before it is the same for each row.
  const struct {
    std::string text;
    std::optional<std::string> lang;
    float rate;
    std::string line;
  } cases[] = {
      {"salam", "fa-IR", 1.0f, "<-r><0><-l><fa><salam>"},
      {" two words ", std::nullopt, 0.125f, "<-r><-88>< two words >"},
      {"x", "-IR", 3.0f, "<-r><100><-l><><x>"},
      {"- first item", "fa-IR", 1.0f, "<-r><0><-l><fa><--><- first item>"},
      {std::string("cut\0here", 8), std::nullopt, 1.0f, "<-r><0><cuthere>"},
  };
  // The log is not emptied between rows, so this is a running total.
  std::size_t expected = 0;
  for (const auto& c : cases) {
    auto answer = tts_speak(c.text, c.lang, c.rate);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, nullptr);
    // One line for the cancel and one for the speech.
    expected += 2;
    // Waiting here also keeps a late speech line from landing among those of the next row.
    const auto lines = wait_for_calls(expected);
    ASSERT_EQ(lines.size(), expected) << c.text;
    // The cancel is waited for, so it is always the line before the speech.
    EXPECT_EQ(lines[expected - 2], "<-C>");
    EXPECT_EQ(lines[expected - 1], c.line);
  }
}

TEST_F(SpeechClient, TextThatLooksLikeOptionsIsReadAsText) {
  install_parsing_client();
  // Without the "--" these would be an unknown option, the version, a cancel, a read of
  // standard input and the help.
  for (const std::string text : {"- first item", "-v", "-C", "-e", "--help", "-", "-r 5"}) {
    ASSERT_TRUE(tts_speak(text, "fa-IR", 1.0f)) << text;
    const auto lines = wait_for_calls(2);
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_EQ(lines[0], "{-C}");
    // The text must stand in angle brackets, as an operand. Read as an option, "-v" would show up
    // in braces.
    EXPECT_EQ(lines[1], "{-r}{0}{-l}{fa}<" + text + ">");
    // Emptying the log lets each text expect exactly two lines.
    std::filesystem::remove(log());
  }
}

TEST_F(SpeechClient, BlankTextRunsNothingNotEvenTheCancel) {
  install_client();
  for (const std::string& text : {std::string(), std::string(" \n\t "),
                                  repeat(" ", 400) + "late word", std::string("\0 \0", 3)}) {
    auto answer = tts_speak(text, "fa", 1.0f);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, nullptr);
  }
  // No polling is needed to catch a cancel: it is waited for, so it would be in the log before the
  // answer came.
  EXPECT_TRUE(calls().empty());
}

// Without a client, speaking is an error, but stopping succeeds, as there is nothing to silence.
TEST_F(SpeechClient, WithoutTheClient) {
  auto speak = tts_speak("hello", std::nullopt, 1.0f);
  ASSERT_FALSE(speak);
  EXPECT_EQ(speak.error(), "no tts backend");
  auto stop = tts_stop();
  ASSERT_TRUE(stop);
  EXPECT_EQ(*stop, nullptr);
}

TEST_F(SpeechClient, StopCancelsAndLooksAgainAtEveryCall) {
  EXPECT_EQ(tts_stop(), nullptr);
  install_client();
  EXPECT_EQ(tts_stop(), nullptr);
  // One line for two calls, because the first found no client. The log can be read at once, since
  // the cancel has ended before tts_stop answers.
  EXPECT_EQ(calls(), std::vector<std::string>{"<-C>"});
  remove_client();
  EXPECT_EQ(tts_stop(), nullptr);
  auto speak = tts_speak("hello", std::nullopt, 1.0f);
  ASSERT_FALSE(speak);
  EXPECT_EQ(speak.error(), "no tts backend");
}

TEST_F(SpeechClient, StartFailureAnswersTheSystemErrorText) {
  // `which` sees an executable file, but the kernel cannot start it.
  install_client("/nonexistent/interpreter");
  auto answer = tts_speak("hello", std::nullopt, 1.0f);
  ASSERT_FALSE(answer);
  // The look-up succeeded, so the error is not "no tts backend". The kernel reports a missing
  // interpreter as a missing file, even though the script itself exists.
  EXPECT_NE(answer.error().find("No such file or directory"), std::string::npos) << answer.error();
}

TEST_F(SpeechClient, AvailabilityIsProbedOncePerProcess) {
  // The only test in this program that asks, so the first answer is this one's.
  install_client();
  EXPECT_EQ(tts_available(), true);
  remove_client();
  // The first answer is kept, while find_spd_say notices at once that the client is gone. Another
  // test that called tts_available earlier in the same process would settle this answer in
  // advance.
  EXPECT_EQ(tts_available(), true);
  EXPECT_FALSE(find_spd_say());
}

TEST(SpeechCommands, AreMainThreadRowsOfTheDispatcher) {
  // They block the main thread for the look-up and the cancel, so calls never overlap.
  for (const char* name : {"tts_available", "tts_speak", "tts_stop"}) {
    const CommandRow* row = find_command(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->runs_on, RunsOn::Main) << name;
  }
}

}  // namespace
}  // namespace vumak::app
