// The stock areas' parts that need no display: the table and its runner, and the path area's
// rules.
#include "vumak/shell/stock.h"

#include <gtest/gtest.h>

#include <vector>

#include "stock/path.h"
#include "vumak/shell/channel.h"
#include "vumak/shell/main_thread.h"

namespace vumak::shell {
namespace {

struct Recorded : ReplySink {
  explicit Recorded(std::vector<Answer>& answers) : answers(answers) {}
  void deliver(Answer answer) override { answers.push_back(std::move(answer)); }
  std::vector<Answer>& answers;
};

// A call of `name` with `args` from no window, answered at once.
Answer run(std::string_view area, std::string_view command, Json args = Json::object()) {
  claim_main_thread();
  std::vector<Answer> answers;
  const std::string name = stock_command_name(area, command);
  Invoke call{.command = name,
              .payload = Payload::from_json(std::move(args)),
              .window = std::nullopt,
              .webview_label = "",
              .document = nullptr,
              .app = nullptr,
              .resolver = Resolver(std::make_shared<Recorded>(answers), name)};
  run_stock_command(area, command, call);
  EXPECT_EQ(answers.size(), 1u) << name;
  return answers.empty() ? Answer(std::unexpected("no answer")) : answers.front();
}

TEST(StockTable, NamesThatNoAreaKnowsAreNotFound) {
  struct Case {
    std::string_view area;
    std::string_view command;
  };
  for (const Case& c : {
           Case{"window", "no_such"}, Case{"nowhere", "title"}, Case{"", ""},
           Case{"window", "Title"},  // names are exact
           Case{"path", "join "},    // no trimming
           Case{"window", "close"},  // listed, outside what the shell serves
       }) {
    const Answer answer = run(c.area, c.command);
    ASSERT_FALSE(answer.has_value()) << c.area << "|" << c.command;
    EXPECT_EQ(answer.error(), "Command " + std::string(c.command) + " not found");
  }
}

TEST(StockTable, RowsAreFoundByAreaAndName) {
  const StockRow* row = find_stock_command("path", "join");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->handler, &stock::path::join);
  EXPECT_EQ(find_stock_command("window", "title")->handler, &stock::window::title);
  EXPECT_EQ(find_stock_command("title", "window"), nullptr);
  EXPECT_EQ(stock_names.size(), std::size(stock_table));
  EXPECT_EQ(stock_command_name("window", "inner_size"), "plugin:window|inner_size");
}

TEST(StockTable, ABodyAnswersThroughTheRunner) {
  EXPECT_EQ(run("path", "join", {{"paths", {"a", "..", "b"}}}).value(), "b");
  EXPECT_EQ(run("app", "shell_version").value(), "1.0.0");
  // Without a calling window the window area has nothing to work on.
  EXPECT_EQ(run("window", "title").error(), "the call comes from no window");
  EXPECT_EQ(run("image", "size", {{"rid", 1}}).error(), "the call comes from no window");
}

TEST(PathArea, ArgumentErrorsNameTheirKey) {
  struct Case {
    std::string_view command;
    Json args;
    std::string error;
  };
  const std::string no_paths =
      "invalid args `paths` for command `plugin:path|join`: command plugin:path|join missing "
      "required key paths";
  for (const Case& c : {
           Case{"join", Json::object(), no_paths},
           Case{"join",
                {{"paths", {"a", 1}}},
                "invalid args `paths` for command `plugin:path|join`: expected a list of strings"},
           Case{"join",
                {{"paths", "a"}},
                "invalid args `paths` for command `plugin:path|join`: expected a list of strings"},
           Case{"normalize",
                {{"path", nullptr}},
                "invalid args `path` for command `plugin:path|normalize`: invalid type: expected a "
                "string, found null"},
           Case{"basename",
                {{"path", "a"}, {"ext", 3}},
                "invalid args `ext` for command `plugin:path|basename`: invalid type: expected a "
                "string, found a number"},
           Case{"resolve_directory", {{"directory", "nowhere"}}, "unknown directory: nowhere"},
       }) {
    const Answer answer = run("path", c.command, c.args);
    ASSERT_FALSE(answer.has_value()) << c.command << " " << c.args;
    EXPECT_EQ(answer.error(), c.error);
  }
}

TEST(PathRules, NormalizeAndJoin) {
  struct Case {
    const char* path;
    const char* normal;
  };
  for (const Case& c : {
           Case{"", "."}, Case{".", "."}, Case{"./", "./"}, Case{"/", "/"}, Case{"//", "/"},
           Case{"///a//b", "/a/b"}, Case{"a/./b/", "a/b/"}, Case{"a/b/../../..", ".."},
           Case{"../a/../../b", "../../b"}, Case{"/../a/..", "/"}, Case{"/a/b/../c/.", "/a/c"},
           Case{"a/..", "."}, Case{"a/../", "./"},
           Case{"..a/b..", "..a/b.."},  // only whole parts are special
       }) {
    EXPECT_EQ(posix_path::normalize(c.path), c.normal) << c.path;
  }
  struct JoinCase {
    std::vector<std::string> parts;
    const char* joined;
  };
  for (const JoinCase& c : {
           JoinCase{{}, "."},
           JoinCase{{"", ""}, "."},
           JoinCase{{"a", "", "b"}, "a/b"},
           JoinCase{{"/a", "/b"}, "/a/b"},  // a later absolute part is joined, not a new root
           JoinCase{{"a/", "../c/"}, "c/"},
           JoinCase{{"/", ".."}, "/"},
       }) {
    EXPECT_EQ(posix_path::join(c.parts), c.joined) << testing::PrintToString(c.parts);
  }
}

TEST(PathRules, ResolveWorksFromTheLastAbsolutePart) {
  struct Case {
    std::vector<std::string> parts;
    const char* resolved;
  };
  for (const Case& c : {
           Case{{}, "/cwd/here"},
           Case{{"a", "b/"}, "/cwd/here/a/b"},
           Case{{"/x", "y", "/z", "w"}, "/z/w"},
           Case{{"../.."}, "/"},
           Case{{"../../..", "q"}, "/q"},
           Case{{"/x/", ""}, "/x"},
           Case{{"/"}, "/"},
       }) {
    EXPECT_EQ(posix_path::resolve(c.parts, "/cwd/here"), c.resolved)
        << testing::PrintToString(c.parts);
  }
}

TEST(PathRules, PartsOfAPath) {
  struct Case {
    const char* path;
    const char* dirname;
    const char* basename;
    const char* extname;
    bool absolute;
  };
  for (const Case& c : {
           Case{"", ".", "", "", false},
           Case{"/", "/", "/", "", true},
           Case{"//", "/", "/", "", true},
           Case{"a", ".", "a", "", false},
           Case{"/a", "/", "a", "", true},
           Case{"/a/b/", "/a", "b", "", true},
           Case{"a//b//", "a", "b", "", false},
           Case{"//a", "/", "a", "", true},
           Case{"/a/b.tar.gz", "/a", "b.tar.gz", ".gz", true},
           Case{"dir.d/file", "dir.d", "file", "", false},
           Case{".bashrc", ".", ".bashrc", "", false},
           Case{"a/.b.c", "a", ".b.c", ".c", false},
           Case{"name.", ".", "name.", ".", false},
           Case{"..", ".", "..", "", false},
           Case{"...", ".", "...", ".", false},
           Case{"a/b.c/", "a", "b.c", ".c", false},
       }) {
    EXPECT_EQ(posix_path::dirname(c.path), c.dirname) << c.path;
    EXPECT_EQ(posix_path::basename(c.path), c.basename) << c.path;
    EXPECT_EQ(posix_path::extname(c.path), c.extname) << c.path;
    EXPECT_EQ(posix_path::is_absolute(c.path), c.absolute) << c.path;
  }
}

TEST(PathRules, BasenameDropsASuffixThatIsNotTheWholeName) {
  struct Case {
    const char* path;
    const char* suffix;
    const char* basename;
  };
  for (const Case& c : {
           Case{"/a/b.html", ".html", "b"},
           Case{"/a/b.html/", ".html", "b"},
           Case{"/a/b.html", "html", "b."},
           Case{"/a/b.html", ".htm", "b.html"},
           Case{"/a/.html", ".html", ".html"},  // all of it: kept
           Case{"aaa", "a", "aa"},
           Case{"/", "/", "/"},
           Case{"x", "", "x"},
       }) {
    EXPECT_EQ(posix_path::basename(c.path, c.suffix), c.basename) << c.path << " " << c.suffix;
  }
}

TEST(PathRules, NamedDirectories) {
  const posix_path::BaseDirectories bases = {
      {"home", "/h"},
      {"config", "/h/.config"},
      {"data", "/h/.local/share"},
      {"local_data", "/ld"},
      {"cache", "/h/.cache"},
      {"state", "/h/.local/state"},
      {"download", "/h/D"},
      {"font", "/h/.local/share/fonts"},
  };
  struct Case {
    const char* name;
    const char* directory;  // null: unknown
  };
  for (const Case& c : {
           Case{"home", "/h"},
           Case{"config", "/h/.config"},
           Case{"download", "/h/D"},
           Case{"font", "/h/.local/share/fonts"},
           Case{"app_config", "/h/.config/example.app"},
           Case{"app_data", "/h/.local/share/example.app"},
           Case{"app_local_data", "/ld/example.app"},
           Case{"app_cache", "/h/.cache/example.app"},
           Case{"app_log", "/h/.local/state/example.app"},
           Case{"runtime", nullptr},  // not set
           Case{"video", nullptr},
           Case{"state", nullptr},  // a base of app_log, no name of its own
           Case{"Home", nullptr},
           Case{"", nullptr},
       }) {
    auto got = posix_path::named_directory(c.name, bases, "example.app");
    if (c.directory == nullptr) {
      ASSERT_FALSE(got.has_value()) << c.name;
      EXPECT_EQ(got.error(), std::string("unknown directory: ") + c.name);
    } else {
      ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error();
      EXPECT_EQ(*got, c.directory);
    }
  }
}

}  // namespace
}  // namespace vumak::shell
