// The shell on a real display (run under tests/harness/desktop); skipped without one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "vumak/shell/app.h"
#include "vumak/shell/main_thread.h"

namespace vumak::shell {
namespace {

using namespace std::chrono_literals;

constexpr int skip_code = 77;

// The local site: the top page reports, once loaded, what ran before it and in its frame.
std::optional<std::string> site(std::string_view key) {
  if (key == "/index.html") {
    return std::string(R"(<!doctype html><iframe src="/frame"></iframe><script>
      window.onload = () => { document.title = JSON.stringify({
        order: window.__order || [], frame: window.__frame_saw, secure: isSecureContext }); };
      </script>)");
  }
  if (key == "/frame.html") {
    return std::string(
        "<!doctype html><script>parent.__frame_saw = window.__order || null;</script>");
  }
  return std::nullopt;
}

AppConfig config() {
  AppConfig c;
  c.identifier = "example.shell.test";
  c.assets = site;
  c.page_api_scripts = {"(window.__order = window.__order || []).push('api');"};
  static const std::vector<std::uint8_t> icon(32 * 32 * 4, 200);
  c.default_window_icon = RgbaImage{icon, 32, 32};
  return c;
}

// Runs `body` on a worker thread while the app's loop runs; the body ends the run.
std::expected<int, Error> run_with(std::function<std::expected<void, std::string>(App&)> setup,
                                   std::function<void(App&)> body) {
  auto app = AppBuilder(config())
                 .setup([setup, body](App& app) -> std::expected<void, std::string> {
                   if (setup) {
                     if (auto done = setup(app); !done) return done;
                   }
                   if (body) std::thread([&app, body] { body(app); }).detach();
                   return {};
                 })
                 .build();
  if (!app) return std::unexpected(app.error());
  return (*app)->run();
}

template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::string page_title(const Window& window) {
  std::string title;
  window.with_webview([&](WebKitWebView* view) {
    const char* t = webkit_web_view_get_title(view);
    title = t != nullptr ? t : "";
  });
  return title;
}

class ShellOnDisplay : public testing::Test {
 protected:
  // A data directory of its own per test: the webview helpers of an earlier test may still
  // be writing into theirs.
  void SetUp() override {
    static int count = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("shell-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path dir_;
};

TEST_F(ShellOnDisplay, WindowsRegisterByLabelAndAnExitRequestEndsTheRun) {
  std::thread::id setup_thread;
  auto code = run_with(
      [&](App& app) -> std::expected<void, std::string> {
        setup_thread = std::this_thread::get_id();
        EXPECT_TRUE(on_main_thread());
        auto main = app.window_builder("main", WindowUrl::local("index.html")).title("T").build();
        if (!main) return std::unexpected(main.error().message);
        return {};
      },
      [](App& app) {
        // From a worker thread: builds, lookups and window calls go through the main thread.
        auto again = app.window_builder("main", WindowUrl::local("index.html")).build();
        ASSERT_FALSE(again.has_value());
        EXPECT_EQ(again.error().kind, ErrorKind::DuplicateLabel);
        EXPECT_EQ(again.error().message, "a window with the label `main` already exists");
        auto other =
            app.window_builder("second", WindowUrl::local("index.html")).visible(false).build();
        ASSERT_TRUE(other.has_value()) << other.error().message;
        EXPECT_EQ(app.windows().size(), 2u);
        ASSERT_TRUE(app.get_window("main").has_value());
        EXPECT_FALSE(app.get_window("Main").has_value());
        EXPECT_EQ(app.get_window("main")->title().value_or(""), "T");
        EXPECT_EQ(other->is_visible().value_or(true), false);
        app.exit(7);
      });
  ASSERT_TRUE(code.has_value()) << code.error().message;
  EXPECT_EQ(*code, 7);
  EXPECT_NE(setup_thread, std::thread::id{});
}

TEST_F(ShellOnDisplay, ASetupFailureEndsTheRunWithItsText) {
  auto code = run_with(
      [](App&) -> std::expected<void, std::string> { return std::unexpected("boom"); }, nullptr);
  ASSERT_FALSE(code.has_value());
  EXPECT_EQ(code.error().kind, ErrorKind::Setup);
  EXPECT_EQ(code.error().message, "boom");
}

TEST_F(ShellOnDisplay, LocalSchemeServesAssetsAsASecureContextWithScriptsInOrder) {
  auto code = run_with(
      [](App& app) -> std::expected<void, std::string> {
        auto main =
            app.window_builder("main", WindowUrl::local(""))
                .initialization_script("(window.__order = window.__order || []).push('init');")
                .initialization_script("(window.__order = window.__order || []).push('all');",
                                       false)
                .build();
        if (!main) return std::unexpected(main.error().message);
        return {};
      },
      [](App& app) {
        auto main = app.get_window("main");
        ASSERT_TRUE(main.has_value());
        std::string title;
        EXPECT_TRUE(eventually([&] {
          title = page_title(*main);
          return !title.empty();
        })) << "the local page never loaded";
        // Page API before the window's own scripts; the frame runs only the all-frames one.
        EXPECT_EQ(title, R"({"order":["api","init","all"],"frame":["all"],"secure":true})");
        EXPECT_EQ(main->url().value_or(""), "app://localhost/");
        app.exit(0);
      });
  ASSERT_TRUE(code.has_value()) << code.error().message;
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(std::filesystem::status(dir_ / "example.shell.test").permissions(),
            std::filesystem::perms::owner_all);
}

TEST_F(ShellOnDisplay, IconsEventsAndTheLastWindowClosing) {
  static const std::vector<std::uint8_t> own(16 * 16 * 4, 90);
  std::vector<WindowEvent::Kind> events;  // main thread only
  auto code = run_with(
      [&](App& app) -> std::expected<void, std::string> {
        auto main = app.window_builder("main", WindowUrl::local("index.html")).build();
        auto own_icon = app.window_builder("own", WindowUrl::local("index.html"))
                            .icon(RgbaImage{own, 16, 16})
                            .focused(false)
                            .build();
        if (!main || !own_icon) return std::unexpected("build failed");
        main->on_event([&](const Window& w, const WindowEvent& e) {
          EXPECT_EQ(w.label(), "main");
          events.push_back(e.kind);
        });
        return {};
      },
      [&](App& app) {
        auto icon_width = [&](const char* label) {
          int width = 0;
          app.get_window(label)->with_webview([&](WebKitWebView* view) {
            GdkPixbuf* icon =
                gtk_window_get_icon(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))));
            width = icon != nullptr ? gdk_pixbuf_get_width(icon) : 0;
          });
          return width;
        };
        EXPECT_EQ(icon_width("main"), 32);
        EXPECT_EQ(icon_width("own"), 16);
        auto main = *app.get_window("main");
        EXPECT_TRUE(eventually([&] {
          return call_on_main([&] {
            return std::find(events.begin(), events.end(), WindowEvent::Kind::FocusGained) !=
                   events.end();
          });
        })) << "main never gained the focus";
        ASSERT_TRUE(app.get_window("own")->close().has_value());
        EXPECT_TRUE(eventually([&] { return !app.get_window("own").has_value(); }));
        ASSERT_TRUE(main.close().has_value());
        // The closed window's handle now reports that it is gone.
        EXPECT_TRUE(eventually([&] { return !main.title().has_value(); }));
        EXPECT_EQ(main.title().error().kind, ErrorKind::WindowClosed);
      });
  ASSERT_TRUE(code.has_value()) << code.error().message;
  EXPECT_EQ(*code, 0);  // no exit request: the last window closing ended the loop
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), WindowEvent::Kind::Destroyed);
}

}  // namespace
}  // namespace vumak::shell

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fprintf(stderr, "SKIP: no display (run under tests/harness/desktop)\n");
    return vumak::shell::skip_code;
  }
  return RUN_ALL_TESTS();
}
