// The async run time: a task pool for asynchronous commands and a separate blocking pool for
// jobs that wait on files, the keyring or the network. Tasks are detached. A task that needs a
// blocking job's result is a coroutine that awaits it: while the job runs, the task holds no
// worker, so any number of pending jobs leave the task pool free for other commands.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace vumak::shell {

// A task body that can await blocking jobs.
template <class T>
using Task = asio::awaitable<T>;

// A blocking job that ended without a result: it threw.
struct JoinError {
  std::string message;
};

// What awaiting a blocking job gives.
template <class T>
using JobResult = std::expected<T, JoinError>;

class Runtime {
 public:
  // Zero sizes pick defaults: one worker per processor (at least two), eight blocking threads.
  explicit Runtime(std::size_t workers = 0, std::size_t blocking_threads = 0);
  ~Runtime();  // drops queued work and joins both pools
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on the task pool. An exception that leaves it ends only that task.
  void spawn(std::move_only_function<void()> task);
  void spawn(Task<void> task);

  // Awaited by a task: runs `job` on the blocking pool; the task goes on, on the task pool,
  // with the job's result once the job has ended. Hand it a named job, and give a task's
  // co_await no temporary argument: g++ 12 destroys those temporaries twice.
  template <class F>
  auto blocking(F job) -> Task<JobResult<std::invoke_result_t<F&>>> {
    using Result = JobResult<std::invoke_result_t<F&>>;
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(Result)>(
        [this, job = std::move(job)](auto resume) mutable {
          post_blocking([job = std::move(job), resume = std::move(resume)]() mutable {
            Result result = run_job<Result>(job);
            auto to = asio::get_associated_executor(resume);
            asio::post(to, [resume = std::move(resume), result = std::move(result)]() mutable {
              std::move(resume)(std::move(result));
            });
          });
        },
        asio::use_awaitable);
  }

  // Stops taking work, drops what is queued and waits for the running work to end.
  void shutdown();

 private:
  template <class Result, class F>
  static Result run_job(F& job) {
    try {
      if constexpr (std::is_void_v<typename Result::value_type>) {
        job();
        return {};
      } else {
        return job();
      }
    } catch (const std::exception& e) {
      return std::unexpected(JoinError{std::string("the blocking job failed: ") + e.what()});
    } catch (...) {
      return std::unexpected(JoinError{"the blocking job failed"});
    }
  }

  void post_blocking(std::move_only_function<void()> job);

  struct Pools;
  std::unique_ptr<Pools> pools_;
};

// The process's run time, made on first use and kept until the process ends (tasks are
// detached, so nothing waits for them at exit).
Runtime& runtime();

}  // namespace vumak::shell
