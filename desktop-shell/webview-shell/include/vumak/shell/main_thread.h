// Work for the main (GTK) thread. GTK and WebKit are touched from the main thread only;
// other threads hand their work over with these.
#pragma once

#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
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

// The event loop that runs the work posted to the main thread, as the threads that wait for it
// see it. Its owner ends it when the loop returns: work posted then never runs, and nobody
// waits for it any longer.
class MainLoopLife {
 public:
  void end();
  bool ended() const;

 private:
  friend bool run_on_main_while(const std::shared_ptr<MainLoopLife>& loop,
                                std::function<void()> task);
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
};

// Runs `task` on the main thread and waits for it: true once it has run, false as soon as the
// loop has ended without running it. Runs it directly on the main thread.
bool run_on_main_while(const std::shared_ptr<MainLoopLife>& loop, std::function<void()> task);

// Like call_on_main, but nothing instead of a wait for ever once the loop has ended.
template <class F>
auto call_on_main_while(const std::shared_ptr<MainLoopLife>& loop, F&& f)
    -> std::optional<std::invoke_result_t<std::decay_t<F>&>> {
  using R = std::invoke_result_t<std::decay_t<F>&>;
  auto work = std::make_shared<std::decay_t<F>>(std::forward<F>(f));
  auto result = std::make_shared<std::optional<R>>();
  if (!run_on_main_while(loop, [work, result] { result->emplace((*work)()); })) return std::nullopt;
  return std::move(*result);
}

}  // namespace vumak::shell
