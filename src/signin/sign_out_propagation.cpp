#include "sign_out_propagation.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

#include "last_seen.h"
#include "shared_dir.h"
#include "signed_out_marker.h"
#include "signin_log.h"
#include "signin_switch.h"
#include "vumak/url/url.h"

namespace vumak::signin {
namespace {

std::atomic<int> own_sign_outs{0};

constexpr auto watch_interval = std::chrono::seconds(1) + std::chrono::nanoseconds(500'000'000);

struct WatchJob {
  shell::Window window;
  std::string address;
};

void* run_watch(void* data) {
  std::unique_ptr<WatchJob> job(static_cast<WatchJob*>(data));
  watch_signed_out_elsewhere(std::move(job->window), std::move(job->address));
  return nullptr;
}

[[noreturn]] void spawn_failed() {
  static constexpr std::string_view line = "failed to spawn thread\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
  std::abort();
}

}  // namespace

OwnSignOut::OwnSignOut() { own_sign_outs.fetch_add(1); }
OwnSignOut::~OwnSignOut() { own_sign_outs.fetch_sub(1); }

bool check_signed_out_elsewhere(SignedOutWindow& window, std::string_view address) {
  const std::int64_t stamp = read_signed_out_at(shared_dir());
  // The own sign-out is looked at after the read: a stamp that it wrote is then seen with it.
  if (stamp > LAST_SEEN_SIGNED_OUT_AT.load() && own_sign_outs.load() == 0 &&
      raise_last_seen(stamp)) {
    signin_log("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
    window.clear_browsing_data();
    if (const auto target = url::parse(address)) return window.navigate(target->href());
  }
  return window.answers();
}

bool check_signed_out_elsewhere(const shell::Window& window, std::string_view address) {
  ShellSignedOutWindow port(window);
  return check_signed_out_elsewhere(port, address);
}

void watch_signed_out_elsewhere(shell::Window window, std::string address) {
  do {
    std::this_thread::sleep_for(watch_interval);
  } while (check_signed_out_elsewhere(window, address));
}

void on_window_event(const shell::Window& window, std::string_view address,
                     const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::FocusGained) return;
  [[maybe_unused]] const bool answered = check_signed_out_elsewhere(window, address);
}

void install_signed_out_watching(const shell::Window& main_window, std::string start_address) {
  if (!shared_signin_enabled()) return;
  // The shell hands the hook the window it belongs to; holding a handle in the hook itself
  // would keep the window's core alive from inside it.
  main_window.on_event(
      [address = start_address](const shell::Window& window, const shell::WindowEvent& event) {
        on_window_event(window, address, event);
      });

  auto job = std::make_unique<WatchJob>(WatchJob{main_window, std::move(start_address)});
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, run_watch, job.get()) != 0) spawn_failed();
  job.release();  // the thread owns it now
  ::pthread_detach(thread);
}

}  // namespace vumak::signin
