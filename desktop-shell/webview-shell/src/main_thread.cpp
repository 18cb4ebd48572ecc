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

}  // namespace vumak::shell
