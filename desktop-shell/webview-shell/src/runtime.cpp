#include "vumak/shell/runtime.h"

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <mutex>
#include <thread>

namespace vumak::shell {

struct Runtime::Pools {
  Pools(std::size_t workers, std::size_t blocking) : tasks(workers), blocking(blocking) {}
  asio::thread_pool tasks;
  asio::thread_pool blocking;
  std::once_flag stopped;
};

namespace {

std::size_t default_workers() {
  return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

constexpr std::size_t default_blocking_threads = 8;

// Asio needs a copyable handler; the work itself may be move-only.
template <class F>
auto shared_handler(F f) {
  return [f = std::make_shared<F>(std::move(f))] { (*f)(); };
}

}  // namespace

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads)
    : pools_(std::make_unique<Pools>(
          workers != 0 ? workers : default_workers(),
          blocking_threads != 0 ? blocking_threads : default_blocking_threads)) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(std::move_only_function<void()> task) {
  asio::post(pools_->tasks, shared_handler([task = std::move(task)]() mutable {
               try {
                 task();
               } catch (...) {
                 // A task's failure is its own: whatever it still held answers for it.
               }
             }));
}

void Runtime::spawn(Task<void> task) {
  // An exception that leaves the task ends with it; the detached completion drops it.
  asio::co_spawn(pools_->tasks, std::move(task), asio::detached);
}

void Runtime::post_blocking(std::move_only_function<void()> job) {
  asio::post(pools_->blocking, shared_handler(std::move(job)));
}

void Runtime::shutdown() {
  std::call_once(pools_->stopped, [this] {
    pools_->tasks.stop();
    pools_->blocking.stop();
    pools_->tasks.join();
    pools_->blocking.join();
  });
}

Runtime& runtime() {
  // Never destroyed: detached tasks may still run while the process exits.
  static Runtime* process_runtime = new Runtime();
  return *process_runtime;
}

}  // namespace vumak::shell
