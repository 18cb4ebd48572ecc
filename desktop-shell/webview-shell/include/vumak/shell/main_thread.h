// Work for the main (GTK) thread. GTK and WebKit are touched from the main thread only;
// other threads hand their work over with these.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace vumak::shell {

// Records the calling thread as the main thread and makes it the owner of GLib's default
// main context for the life of the process, so that work posted from other threads is
// always queued for it and never run on the posting thread.
void claim_main_thread();

bool on_main_thread();

// Runs `task` on the main thread: at once when called there, else queued on the default
// main context (g_main_context_invoke_full).
void post_to_main(std::function<void()> task);

// Like post_to_main, for a caller that needs the result.
template <class F>
auto run_on_main(F&& f) -> std::future<std::invoke_result_t<std::decay_t<F>&>> {
  using R = std::invoke_result_t<std::decay_t<F>&>;
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
  auto result = task->get_future();
  post_to_main([task] { (*task)(); });
  return result;
}

// Runs `f` on the main thread and waits for its result; runs it directly on the main thread.
template <class F>
auto call_on_main(F&& f) -> std::invoke_result_t<std::decay_t<F>&> {
  if (on_main_thread()) return f();
  return run_on_main(std::forward<F>(f)).get();
}

}  // namespace vumak::shell
