// The async run time: a task pool for asynchronous commands and a separate blocking pool for
// jobs that wait on files, the keyring or the network. Tasks are detached; a task that needs a
// blocking job's result waits for it on its own worker, never on the main thread.
#pragma once

#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace vumak::shell {

// A blocking job that ended without a result: it threw, or it was dropped before it ran.
struct JoinError {
  std::string message;
};

// The result of a blocking job, awaited once.
template <class T>
class JoinHandle {
 public:
  explicit JoinHandle(std::future<T> result) : result_(std::move(result)) {}

  // Waits for the job on the calling thread.
  std::expected<T, JoinError> join() {
    try {
      if constexpr (std::is_void_v<T>) {
        result_.get();
        return {};
      } else {
        return result_.get();
      }
    } catch (const std::future_error&) {
      return std::unexpected(JoinError{"the blocking job was dropped before it finished"});
    } catch (const std::exception& e) {
      return std::unexpected(JoinError{std::string("the blocking job failed: ") + e.what()});
    } catch (...) {
      return std::unexpected(JoinError{"the blocking job failed"});
    }
  }

 private:
  std::future<T> result_;
};

class Runtime {
 public:
  // Zero sizes pick defaults: one worker per processor (at least two), eight blocking threads.
  explicit Runtime(std::size_t workers = 0, std::size_t blocking_threads = 0);
  ~Runtime();  // drops queued work and joins both pools
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on the task pool. An exception that leaves it ends only that task.
  void spawn(std::move_only_function<void()> task);

  // Runs `job` on the blocking pool; join() the handle for its result.
  template <class F>
  auto spawn_blocking(F job) -> JoinHandle<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    std::packaged_task<R()> task(std::move(job));
    auto result = task.get_future();
    post_blocking([task = std::move(task)]() mutable { task(); });
    return JoinHandle<R>(std::move(result));
  }

  // Stops taking work, drops what is queued and waits for the running work to end.
  void shutdown();

 private:
  void post_blocking(std::move_only_function<void()> job);

  struct Pools;
  std::unique_ptr<Pools> pools_;
};

// The process's run time, made on first use and kept until the process ends (tasks are
// detached, so nothing waits for them at exit).
Runtime& runtime();

}  // namespace vumak::shell
