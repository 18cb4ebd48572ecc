#include "vumak/shell/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace vumak::shell {
namespace {

std::atomic<std::thread::id> main_thread_id{};

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void claim_main_thread() {
  const auto self = std::this_thread::get_id();
  if (main_thread_id.load() == self) return;
  main_thread_id.store(self);
  // Owned by this thread from now on: g_main_context_invoke from elsewhere then queues.
  g_main_context_acquire(g_main_context_default());
}

bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void post_to_main(std::function<void()> task) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task,
                             new std::function<void()>(std::move(task)), drop_task);
}

void MainLoopLife::end() {
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

bool MainLoopLife::ended() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

bool run_on_main_while(const std::shared_ptr<MainLoopLife>& loop, std::function<void()> task) {
  if (on_main_thread()) {
    task();
    return true;
  }
  auto ran = std::make_shared<bool>(false);  // under the loop's mutex
  post_to_main([loop, ran, task = std::move(task)] {
    task();
    {
      const std::lock_guard lock(loop->mutex_);
      *ran = true;
    }
    loop->changed_.notify_all();
  });
  std::unique_lock lock(loop->mutex_);
  loop->changed_.wait(lock, [&] { return *ran || loop->ended_; });
  return *ran;
}

}  // namespace vumak::shell
