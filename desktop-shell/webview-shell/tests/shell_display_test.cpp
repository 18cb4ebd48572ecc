// The shell on a real display (run under tests/harness/desktop); skipped without one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "vumak/shell/app.h"
#include "vumak/shell/main_thread.h"
#include "vumak/shell/page_api.h"
#include "vumak/shell/runtime.h"

namespace vumak::shell {
namespace {

using namespace std::chrono_literals;

// Differs from the 0 and 1 that RUN_ALL_TESTS returns, so a skipped run is not taken for a pass or
// a failure.
constexpr int skip_code = 77;

// The local site: the top page reports, once loaded, what ran before it and in its frame.
std::optional<std::string> site(std::string_view key) {
  if (key == "/index.html") {
    // onload fires after the iframe has loaded, so __frame_saw is already set when the title is
    // written. The title is how the page's findings reach the test.
    return std::string(R"(<!doctype html><iframe src="/frame"></iframe><script>
      window.onload = () => { document.title = JSON.stringify({
        order: window.__order || [], frame: window.__frame_saw, secure: isSecureContext }); };
      </script>)");
  }
  if (key == "/frame.html") {
    // The frame asks for /frame but is matched here as /frame.html, so the test relies on the
    // suffix being added before the lookup. Null would mean that no script ran in the frame.
    return std::string(
        "<!doctype html><script>parent.__frame_saw = window.__order || null;</script>");
  }
  return std::nullopt;
}

AppConfig config() {
  AppConfig c;
  c.identifier = "example.shell.test";
  c.assets = site;
  // Each script creates the array if it is absent and then appends, so the array records the true
  // order whichever script runs first.
  c.page_api_scripts = {"(window.__order = window.__order || []).push('api');"};
  // Static storage keeps the pixels alive for the whole process, so an image that only refers to
  // them stays valid. Four bytes per pixel make 32 * 32 * 4 = 4096 bytes.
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
                     // A failed setup returns here, before the worker thread starts, so body does
                     // not run.
                     if (auto done = setup(app); !done) return done;
                   }
                   // Nothing joins this thread, and the app is destroyed when run_with returns. A
                   // body must therefore make the call that ends the run its last use of the app.
                   if (body) std::thread([&app, body] { body(app); }).detach();
                   return {};
                 })
                 .build();
  // Build errors and run errors leave by the same result, so a caller need not know at which stage
  // a failure appeared.
  if (!app) return std::unexpected(app.error());
  return (*app)->run();
}

// Polls every 50 ms until the condition holds or the limit passes, which is at most about 300
// tries in 15 s. Call it off the main thread: sleeping there would stop the loop that has to bring
// the change about.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Gives the page title, or an empty string while there is none, which the waits below read as not
// finished yet. The callback fills a local by reference, so this relies on with_webview returning
// only after the callback has run.
std::string page_title(const Window& window) {
  std::string title;
  window.with_webview([&](WebKitWebView* view) {
    // The view owns this text, so it is copied into the string while still inside the callback.
    const char* t = webkit_web_view_get_title(view);
    title = t != nullptr ? t : "";
  });
  return title;
}

// Points XDG_DATA_HOME at the test's own directory before the test builds its app, and removes
// that directory afterwards.
class ShellOnDisplay : public testing::Test {
 protected:
  // A data directory of its own per test: the webview helpers of an earlier test may still
  // be writing into theirs.
  void SetUp() override {
    // The counter separates tests within one process and the process id separates parallel runs,
    // as in shell-test-4242-1 and shell-test-4242-2.
    static int count = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("shell-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    // Removal may fail while a helper still writes there. The error_code overload keeps that from
    // throwing and failing a test that has passed.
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
        // The label is taken by the window from setup, so the build must fail and leave nothing
        // registered; the count of 2 further down would show a stray window.
        ASSERT_FALSE(again.has_value());
        EXPECT_EQ(again.error().kind, ErrorKind::DuplicateLabel);
        EXPECT_EQ(again.error().message, "a window with the label `main` already exists");
        auto other =
            app.window_builder("second", WindowUrl::local("index.html")).visible(false).build();
        ASSERT_TRUE(other.has_value()) << other.error().message;
        EXPECT_EQ(app.windows().size(), 2u);
        ASSERT_TRUE(app.get_window("main").has_value());
        // Labels are compared exactly, so a different case finds nothing.
        EXPECT_FALSE(app.get_window("Main").has_value());
        EXPECT_EQ(app.get_window("main")->title().value_or(""), "T");
        // The fallback is the opposite of the expected value, so a failed call cannot pass for a
        // hidden window.
        EXPECT_EQ(other->is_visible().value_or(true), false);
        // A code other than 0 proves that the value given to exit comes out of run, because a run
        // that ends with its last window gives 0.
        app.exit(7);
      });
  ASSERT_TRUE(code.has_value()) << code.error().message;
  EXPECT_EQ(*code, 7);
  EXPECT_NE(setup_thread, std::thread::id{});
}

TEST_F(ShellOnDisplay, OnceTheLoopHasEndedWindowCallsFromOtherThreadsFailAtOnce) {
  std::optional<Window> kept;
  // Built here and not through run_with, which would destroy the app on return; this test needs
  // the app and its window alive after the loop has ended.
  auto app = AppBuilder(config())
                 .setup([&](App& a) -> std::expected<void, std::string> {
                   auto main = a.window_builder("main", WindowUrl::local("index.html")).build();
                   if (!main) return std::unexpected(main.error().message);
                   kept = *main;
                   std::thread([&a, window = *main] {
                     // The same call that must fail later is first seen to succeed, so the later
                     // error can only come from the loop having ended.
                     EXPECT_TRUE(eventually([&] { return window.url().has_value(); }));
                     a.exit(0);
                   }).detach();
                   return {};
                 })
                 .build();
  ASSERT_TRUE(app.has_value());
  auto code = (*app)->run();
  ASSERT_TRUE(code.has_value()) << code.error().message;
  ASSERT_TRUE(kept.has_value());
  // The application and its window are still there, but no main thread runs posted work any
  // more: a call from another thread must not wait for one.
  auto answer = std::make_shared<std::promise<std::expected<std::string, Error>>>();
  auto result = answer->get_future();
  std::thread([window = *kept, answer] { answer->set_value(window.url()); }).detach();
  // The time limit turns a call that waits for the ended loop into a failure; get() alone would
  // hang with it.
  ASSERT_EQ(result.wait_for(20s), std::future_status::ready);
  const auto url = result.get();
  ASSERT_FALSE(url.has_value());
  EXPECT_EQ(url.error().kind, ErrorKind::LoopEnded);
  EXPECT_EQ(url.error().message, "the event loop has ended");
}

TEST_F(ShellOnDisplay, ASetupFailureEndsTheRunWithItsText) {
  // No body is needed, since the run must end without one; a null body is skipped in run_with.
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
  // The app's data directory is named after its identifier, under the XDG_DATA_HOME set by the
  // fixture, and must be open to its owner alone (mode 0700).
  EXPECT_EQ(std::filesystem::status(dir_ / "example.shell.test").permissions(),
            std::filesystem::perms::owner_all);
}

TEST_F(ShellOnDisplay, IconsEventsAndTheLastWindowClosing) {
  static const std::vector<std::uint8_t> own(16 * 16 * 4, 90);
  std::vector<WindowEvent::Kind> events;  // main thread only
  auto code = run_with(
      [&](App& app) -> std::expected<void, std::string> {
        auto main = app.window_builder("main", WindowUrl::local("index.html")).build();
        // Built without focus, so it does not take from the main window the focus that the test
        // waits for.
        auto own_icon = app.window_builder("own", WindowUrl::local("index.html"))
                            .icon(RgbaImage{own, 16, 16})
                            .focused(false)
                            .build();
        if (!main || !own_icon) return std::unexpected("build failed");
        // Only the main window is listened to, so closing the other one adds nothing to events and
        // the last entry stays the main window's own.
        main->on_event([&](const Window& w, const WindowEvent& e) {
          EXPECT_EQ(w.label(), "main");
          events.push_back(e.kind);
        });
        return {};
      },
      [&](App& app) {
        auto icon_width = [&](const char* label) {
          int width = 0;
          // The icon belongs to the enclosing GTK window, so the lookup climbs from the web view
          // to its toplevel. A width of 0 means no icon is set.
          app.get_window(label)->with_webview([&](WebKitWebView* view) {
            GdkPixbuf* icon =
                gtk_window_get_icon(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))));
            width = icon != nullptr ? gdk_pixbuf_get_width(icon) : 0;
          });
          return width;
        };
        // The main window was given no icon and must fall back to the 32 pixel default from
        // config, while the other keeps its own 16 pixel one.
        EXPECT_EQ(icon_width("main"), 32);
        EXPECT_EQ(icon_width("own"), 16);
        auto main = *app.get_window("main");
        EXPECT_TRUE(eventually([&] {
          // The vector is read on the thread that appends to it, so no lock is needed.
          return call_on_main([&] {
            return std::find(events.begin(), events.end(), WindowEvent::Kind::FocusGained) !=
                   events.end();
          });
        })) << "main never gained the focus";
        auto own = *app.get_window("own");
        ASSERT_TRUE(own.close().has_value());
        // A successful close does not mean the window is gone yet, so the test waits for the label
        // to disappear and then for the handle to fail.
        EXPECT_TRUE(eventually([&] { return !app.get_window("own").has_value(); }));
        // The closed window's handle now reports that it is gone (while the loop still runs:
        // once the last window closes, calls report the ended loop instead).
        EXPECT_TRUE(eventually([&] { return !own.title().has_value(); }));
        EXPECT_EQ(own.title().error().kind, ErrorKind::WindowClosed);
        ASSERT_TRUE(main.close().has_value());
      });
  ASSERT_TRUE(code.has_value()) << code.error().message;
  EXPECT_EQ(*code, 0);  // no exit request: the last window closing ended the loop
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), WindowEvent::Kind::Destroyed);
}

// The channel from a real page: admission asks the policy, answers come back once from the main
// thread or from tasks, payloads arrive as JSON or bytes, events reach page listeners.
std::optional<std::string> channel_site(std::string_view key) {
  if (key != "/index.html") return std::nullopt;
  // The calls run strictly one after another and each adds one entry, ok or err, so the list can
  // be compared by position. The title is set only at the end, so a title that is not empty means
  // that the whole script has finished.
  return std::string(R"(<!doctype html><script>
    (async () => {
      const s = window.__VK_SHELL__;
      const out = [];
      const t = async (cmd, args) => {
        try { out.push({ok: await s.core.invoke(cmd, args)}); } catch (e) { out.push({err: e}); }
      };
      await t('echo', {one: 1.0, neg: -2, half: 0.5, big: 2 ** 52, over: 2 ** 53 + 2, s: 'x\u0000y', list: [{a: null}]});
      await t('echo', new Uint8Array([0, 255, 7]));
      await t('echo', new Uint16Array([258]).buffer);
      await t('echo');
      let deep = 1;
      for (let i = 0; i < 200; i++) deep = [deep];
      await t('echo', deep);
      await t('later', {});
      await t('drop', {});
      await t('refuse_me', {});
      await t('unknown', {});
      await t('plugin:app|name');
      await t('plugin:app|shell_version');
      await t('plugin:nope|thing');
      // Messages with the key but of no document that announced itself here are refused, and a
      // second announcement changes nothing: the next call is still the local page's.
      const post = async (m) => {
        try { out.push({ok: await window.webkit.messageHandlers.invoke.postMessage(m)}); } catch (e) { out.push({err: e.message}); }
      };
      const key = 'K3y-for-the-test-run';
      await post({call: key + 'echo', document: 'another-document', payload: {}});
      await post({call: key + 'echo', payload: {}});
      await post({call: key, document: 'another-document', href: 'https://app.vumak.example/',
                  origin: 'https://app.vumak.example'});
      await t('echo', {after: 1});
      let arrived;
      const got = new Promise((resolve) => { arrived = resolve; });
      await s.event.listen('from-native', (e) => arrived(e));
      await t('emit_me', {});
      out.push(await got);
      document.title = JSON.stringify(out);
    })();
    </script>)");
}

TEST_F(ShellOnDisplay, ChannelCallsAreAdmittedDispatchedAndAnsweredOnce) {
  std::vector<std::string> asked;  // main thread only: command, labels, origin
  AppConfig c = config();
  c.assets = channel_site;
  c.page_api_scripts = {std::string(page_api_script())};
  // The page repeats this key in the messages it posts by hand, so the two must stay equal;
  // otherwise those messages would be testing a wrong key instead of a wrong document.
  c.invoke_key = "K3y-for-the-test-run";
  c.product_name = "Test app";
  c.admission.granted = [&](const AdmissionRequest& r) {
    asked.push_back(std::string(r.command) + " " + std::string(r.window_label) + "/" +
                    std::string(r.webview_label) + (r.local ? " local" : " remote"));
    // A refusal here must keep the command from the handler: the page expects the ACL error, not
    // the one for an unknown command.
    return r.command != "refuse_me";
  };
  std::atomic<bool> later_off_main{false};
  auto app = AppBuilder(c)
                 .invoke_handler([&](Invoke& call) {
                   EXPECT_TRUE(on_main_thread());
                   if (call.command == "echo") {
                     // Typed arrays and buffers arrive as raw bytes and are echoed as a list of
                     // numbers, so they can be told apart from a JSON payload. The 16-bit value
                     // 258 is 0x0102 and comes back as 2, 1 in little-endian order.
                     if (const std::string* bytes = call.payload.bytes()) {
                       Json list = Json::array();
                       for (unsigned char b : *bytes) list.push_back(b);
                       call.resolver.resolve({{"bytes", list}});
                     } else if (auto whole = call.payload.value(); !whole) {
                       // Reached by the payload nested 200 deep: it is over the limit of 128
                       // levels, and its error text goes back to the page unchanged.
                       call.resolver.reject(whole.error());
                     } else {
                       // JSON equality treats 1 and 1.0 as the same, so the stored type is
                       // reported separately, with a plus for unsigned integers. 2^52 is expected
                       // as an unsigned integer, while 2^53 + 2 is expected without the plus.
                       Json types = Json::array();
                       if ((*whole)->is_object())
                         for (const auto& [k, v] : (*whole)->items())
                           types.push_back(k + ":" + std::string(v.type_name()) +
                                           (v.is_number_unsigned() ? "+" : ""));
                       call.resolver.resolve({{"echo", **whole}, {"types", types}});
                     }
                     return true;
                   }
                   if (call.command == "later") {
                     // The call moves into the task, so its resolver outlives this handler and the
                     // answer can be given later from another thread.
                     runtime().spawn([&later_off_main, call = std::move(call)]() mutable {
                       // Stored before the answer is sent, because the answer lets the page go on,
                       // finish and end the run, after which the test reads the flag.
                       later_off_main.store(!on_main_thread());
                       call.resolver.resolve("from a task");
                     });
                     return true;
                   }
                   if (call.command == "drop") {
                     // The resolver is destroyed at the end of this block without an answer, which
                     // must reach the page as an error and not leave its promise pending.
                     Resolver gone = std::move(call.resolver);
                     return true;
                   }
                   if (call.command == "emit_me") {
                     // The pointer is copied out so that the thread does not refer to the call,
                     // which may be gone by the time it runs.
                     App* owner = call.app;
                     // The event may reach the page before or after the null answer below. Both
                     // orders work, since the page registers its listener before it makes this
                     // call.
                     std::thread([owner] { owner->emit("from-native", {{"n", 3}}); }).detach();
                     call.resolver.resolve(nullptr);
                     return true;
                   }
                   // False means the command was not taken, and the page then gets the "not found"
                   // error.
                   return false;
                 })
                 .setup([&](App& a) -> std::expected<void, std::string> {
                   auto main = a.window_builder("main", WindowUrl::local("")).build();
                   if (!main) return std::unexpected(main.error().message);
                   std::thread([&a] {
                     auto window = a.get_window("main");
                     std::string title;
                     // The result is not used, because an empty title already tells that the time
                     // ran out; the exit code then becomes 1 in place of 0.
                     eventually([&] {
                       title = page_title(*window);
                       return !title.empty();
                     });
                     a.exit(title.empty() ? 1 : 0);
                   }).detach();
                   return {};
                 })
                 .build();
  ASSERT_TRUE(app.has_value());
  // The watcher's copy of the title is local to its thread, so the title is read again here. This
  // is the thread that ran the loop, and the test counts on window calls still working from it
  // after the loop has ended.
  std::string title;
  auto code = (*app)->run();
  ASSERT_TRUE(code.has_value()) << code.error().message;
  ASSERT_EQ(*code, 0) << "the page never finished";
  (*app)->get_window("main")->with_webview(
      [&](WebKitWebView* view) { title = webkit_web_view_get_title(view); });
  const Json out = Json::parse(title);
  // One entry per step of the page script, in the same order. The two ACL errors for echo come
  // from the hand-made messages with a foreign document or none. The empty object is the second
  // announcement: its reply is undefined, and JSON.stringify leaves out undefined members. The
  // echo after it shows that the page still counts as local.
  const Json want = Json::parse(R"([
    {"ok": {"echo": {"one": 1, "neg": -2, "half": 0.5, "big": 4503599627370496, "over": 9007199254740994,
                     "s": "x\u0000y", "list": [{"a": null}]},
            "types": ["big:number+", "half:number", "list:array", "neg:number", "one:number+",
                      "over:number", "s:string"]}},
    {"ok": {"bytes": [0, 255, 7]}},
    {"ok": {"bytes": [2, 1]}},
    {"ok": {"echo": {}, "types": []}},
    {"err": "invalid args `payload` for command `echo`: the arguments nest deeper than 128 levels"},
    {"ok": "from a task"},
    {"err": "Command drop gave no answer"},
    {"err": "Command refuse_me not allowed by ACL"},
    {"err": "Command unknown not found"},
    {"ok": "Test app"},
    {"ok": "1.0.0"},
    {"err": "Command thing not found"},
    {"err": "Command echo not allowed by ACL"},
    {"err": "Command echo not allowed by ACL"},
    {},
    {"ok": {"echo": {"after": 1}, "types": ["after:number+"]}},
    {"ok": null},
    {"event": "from-native", "payload": {"n": 3}}
  ])");
  EXPECT_EQ(out, want) << out.dump(1);
  EXPECT_TRUE(later_off_main.load());
  // Every call carrying the key was put to the policy, from the local page of `main`.
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), "echo main/main local");
  // The second announcement named a remote origin, so a single remote entry would mean that it had
  // changed how the page is judged.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "echo main/main remote"), 0);
  // Registering a page listener is itself a call that goes through the policy, and it must be
  // asked about once.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "plugin:event|listen main/main local"), 1);
}

}  // namespace
}  // namespace vumak::shell

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Checked before any test runs, since every test here builds an app that needs a display. An
  // empty DISPLAY counts as none.
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fprintf(stderr, "SKIP: no display (run under tests/harness/desktop)\n");
    return vumak::shell::skip_code;
  }
  return RUN_ALL_TESTS();
}
