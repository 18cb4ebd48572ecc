// The watcher thread against real windows on a display (run under tests/harness/desktop):
// it polls while its window answers and ends when the window or the event loop is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sign_out_propagation.h"
#include "vumak/shell/app.h"

namespace vumak::signin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto patience = 20s;  // two polls of 1.5 s, on a loaded machine
const std::string start = "https://app.vumak.example/app/ostrel?standalone=1&sv=1.0.0.2";

shell::AppConfig config() {
  shell::AppConfig c;
  c.identifier = "example.watcher.test";
  c.assets = [](std::string_view key) -> std::optional<std::string> {
    if (key == "/index.html") return std::string("<!doctype html><title>local</title>");
    return std::nullopt;
  };
  return c;
}

// A watcher thread whose end can be awaited.
std::future<void> start_watcher(const shell::Window& window) {
  auto ended = std::make_shared<std::promise<void>>();
  auto future = ended->get_future();
  std::thread([window, ended] {
    watch_signed_out_elsewhere(window, start);
    ended->set_value();
  }).detach();
  return future;
}

class Watcher : public testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "vumak-watcher-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    ::setenv("VUMAK_SIGNIN_DIR", (dir_ / "signin").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VUMAK_SIGNIN_DIR");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

// Runs an application whose setup hook builds a window for each label and hands them to
// `meanwhile`, which runs on a thread of its own and ends the run.
void run_app(const std::vector<std::string>& labels,
             std::function<void(shell::App&, std::vector<shell::Window>)> meanwhile) {
  auto app = shell::AppBuilder(config())
                 .setup([&](shell::App& a) -> std::expected<void, std::string> {
                   std::vector<shell::Window> windows;
                   for (const std::string& label : labels) {
                     auto window =
                         a.window_builder(label, shell::WindowUrl::local("index.html")).build();
                     if (!window) return std::unexpected(window.error().message);
                     windows.push_back(*window);
                   }
                   std::thread(meanwhile, std::ref(a), std::move(windows)).detach();
                   return {};
                 })
                 .build();
  ASSERT_TRUE(app.has_value()) << app.error().message;
  auto code = (*app)->run();
  ASSERT_TRUE(code.has_value()) << code.error().message;
}

TEST_F(Watcher, EndsWhenTheEventLoopHasEnded) {
  std::future<void> watcher;
  bool polled_on = false;
  run_app({"main"}, [&](shell::App& app, std::vector<shell::Window> windows) {
    watcher = start_watcher(windows[0]);
    // Past the first polls while the window answers, then the loop ends.
    polled_on = watcher.wait_for(4s) == std::future_status::timeout;
    app.exit(0);
  });
  EXPECT_TRUE(polled_on);
  // The application and its window are still there, only their loop is gone.
  EXPECT_EQ(watcher.wait_for(patience), std::future_status::ready);
}

TEST_F(Watcher, EndsWhenItsWindowIsClosed) {
  bool polled_on = false;
  bool ended = false;
  // A second window keeps the application running.
  run_app({"main", "other"}, [&](shell::App& app, std::vector<shell::Window> windows) {
    auto watcher = start_watcher(windows[0]);
    polled_on = watcher.wait_for(4s) == std::future_status::timeout;
    [[maybe_unused]] auto closed = windows[0].close();
    ended = watcher.wait_for(patience) == std::future_status::ready;
    app.exit(0);
  });
  EXPECT_TRUE(polled_on);
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace vumak::signin

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fprintf(stderr, "SKIP: no display (run under tests/harness/desktop)\n");
    return 77;
  }
  return RUN_ALL_TESTS();
}
