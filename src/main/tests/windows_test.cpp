#include "windows.h"

#include <gtest/gtest.h>

#include <limits>

#include "dispatcher.h"
#include "vumak/settings.h"

namespace vumak::app {
namespace {

TEST(FurtherWindowLabel, KeepsAsciiLettersDigitsUnderscoreAndDash) {
  const std::string sixty = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
  ASSERT_GE(sixty.size(), 60u);
  struct Case {
    std::optional<std::string_view> label;
    std::string kept;
  };
  for (const Case& c : {
           Case{"vumak-battle-7", "vumak-battle-7"},
           Case{"private x.y/z!", "privatexyz"},  // spaces and punctuation between letters
           Case{" p r-i_v a t e ", "pr-i_vate"},
           Case{std::string_view(sixty).substr(0, 60), sixty.substr(0, 48)},
           Case{"a b c d e f g h i j k l m n o p q r s t u v w x y z A B C D E F G H I J K L M N O "
                "P Q R S T U V W X Y Z",
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV"},
           Case{" ./!@#$%^&*()+=~`'\"\\", "vumak-game"},  // only dropped characters
           Case{"", "vumak-game"},
           Case{std::nullopt, "vumak-game"},
           Case{"caf\u00e9-1", "caf-1"},                        // é dropped
           Case{"\u0628\u0627\u0632\u06cc-battle", "-battle"},  // Persian letters dropped
           Case{"\u0628\u0627\u0632\u06cc", "vumak-game"},      // and nothing else
           Case{std::string_view("a\0b", 3), "ab"},             // NUL is dropped too
           Case{"MAIN", "MAIN"},
       }) {
    EXPECT_EQ(further_window_label(c.label), c.kept) << c.label.value_or("(none)");
  }
}

TEST(FurtherWindowLabel, StopsAfterFortyEightKeptCharacters) {
  // Dropped characters do not count; what follows the 48th kept one is not looked at.
  std::string source;
  for (int i = 0; i < 50; ++i) source += "x.";
  EXPECT_EQ(further_window_label(source), std::string(48, 'x'));
  EXPECT_EQ(further_window_label(std::string(48, 'k') + "\xff tail"), std::string(48, 'k'));
}

TEST(WindowSize, DefaultsThenLowerThenUpperBound) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const SizeBounds* bounds;
    std::optional<double> width;
    std::optional<double> height;
    double expect_width;
    double expect_height;
  };
  for (const Case& c : {
           // vumak_window_ctl "size": 320..7680 x 240..4320
           Case{&window_ctl_size, std::nullopt, std::nullopt, 1280, 800},
           Case{&window_ctl_size, 100, 100, 320, 240},
           Case{&window_ctl_size, 10000, 5000, 7680, 4320},
           Case{&window_ctl_size, 1000.5, 600.25, 1000.5, 600.25},  // fractions stay
           Case{&window_ctl_size, 320, 240, 320, 240},
           Case{&window_ctl_size, 7680, 4320, 7680, 4320},
           Case{&window_ctl_size, -5, 0, 320, 240},
           Case{&window_ctl_size, 900, std::nullopt, 900, 800},
           Case{&window_ctl_size, inf, -inf, 7680, 240},
           // vumak_open_window: 480..7680 x 360..4320
           Case{&open_window_size, std::nullopt, std::nullopt, 1280, 800},
           Case{&open_window_size, 200, 100, 480, 360},
           Case{&open_window_size, 9000, std::nullopt, 7680, 800},
           Case{&open_window_size, 400, 300, 480, 360},  // above the ctl bounds, below these
           Case{&open_window_size, 10000, 5000, 7680, 4320},
           Case{&open_window_size, 479.9, 360.1, 480, 360.1},
       }) {
    const auto size = bounded_size(*c.bounds, c.width, c.height);
    EXPECT_EQ(size.width, c.expect_width)
        << c.width.value_or(-1) << " of " << c.bounds->min_width << ".." << c.bounds->max_width;
    EXPECT_EQ(size.height, c.expect_height)
        << c.height.value_or(-1) << " of " << c.bounds->min_height << ".." << c.bounds->max_height;
  }
}

TEST(WindowOp, MatchesOnlyTheWholeNameInItsCase) {
  struct Case {
    std::string_view op;
    std::optional<WindowOp> matched;
  };
  for (const Case& c : {
           Case{"size", WindowOp::Size},
           Case{"close", WindowOp::Close},
           Case{"front", WindowOp::Front},
           Case{"framed", WindowOp::Framed},
           Case{"frameless", WindowOp::Frameless},
           Case{"maximize", WindowOp::Maximize},
           Case{"fullscreen", WindowOp::Fullscreen},
           Case{"Size", std::nullopt},
           Case{"", std::nullopt},
           Case{"size ", std::nullopt},
           Case{"frame", std::nullopt},
           Case{"maximise", std::nullopt},
           Case{"unmaximize", std::nullopt},
           Case{std::string_view("size\0", 5), std::nullopt},
       }) {
    EXPECT_EQ(window_op(c.op), c.matched) << '"' << c.op << '"';
  }
}

TEST(FurtherWindowAddress, HttpsOnTheOwnHostNormalised) {
  struct Case {
    const char* address;
    std::expected<std::string, std::string> result;
  };
  const auto foreign = std::unexpected(std::string("vumak_open_window: foreign host refused"));
  const auto bad = std::unexpected(std::string("vumak_open_window: bad address"));
  for (const Case& c : {
           Case{"https://app.vumak.example/game?id=1#top",
                "https://app.vumak.example/game?id=1#top"},
           Case{"HTTPS://APP.Vumak.EXAMPLE/a b", "https://app.vumak.example/a%20b"},
           Case{"https://app.vumak.example:8443/g", "https://app.vumak.example:8443/g"},
           Case{"https://user:pw@app.vumak.example/g", "https://user:pw@app.vumak.example/g"},
           Case{"https://app.vumak.example", "https://app.vumak.example/"},
           Case{"http://app.vumak.example/g", foreign},
           Case{"wss://app.vumak.example/g", foreign},
           Case{"https://foreign.example/g", foreign},
           Case{"https://play.vumak.example/g", foreign},
           Case{"https://app.vumak.example.foreign.example/g", foreign},
           Case{"/app/ostrel", bad},  // relative
           Case{"app.vumak.example/g", bad},
           Case{"", bad},
           Case{"https://", bad},
       }) {
    EXPECT_EQ(further_window_address(c.address, settings::panel_url), c.result) << c.address;
  }
  EXPECT_EQ(further_window_address("https://app.vumak.example/", "not a panel address"),
            std::unexpected(std::string("vumak_open_window: no panel address")));
}

TEST(WindowCommands, AreTaskRows) {
  for (const char* name : {"vumak_window_ctl", "vumak_open_window"}) {
    const CommandRow* row = find_command(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->runs_on, RunsOn::Task) << name;
  }
  EXPECT_EQ(find_command("vumak_window_ctl")->run, window_ctl_command);
  EXPECT_EQ(find_command("vumak_open_window")->run, open_window_command);
}

TEST(WindowCommands, WindowControlReadsTheCallingWindowFirst) {
  // Neither a window nor an `op`: the window's error comes first, and nothing else is read.
  shell::Invoke call;
  call.command = "vumak_window_ctl";
  call.payload = shell::Payload::from_json({{"width", "wide"}});
  EXPECT_EQ(window_ctl_command(call),
            std::unexpected(std::string("the calling webview is not the webview of a window")));
}

}  // namespace
}  // namespace vumak::app
