/*
 * Exercises the runtime's two pools. Coroutines and plain callables enter through spawn, and
 * co_await on blocking hands a job to a blocking thread and resumes the task with a JobResult.
 * Each test sends its outcome back to the test thread through promises or atomics and waits with a
 * time limit, so a stuck pool shows as a failure instead of a hang.
 */
#include "vumak/shell/runtime.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <asio/this_coro.hpp>
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vumak/shell/main_thread.h"

namespace vumak::shell {
namespace {

using namespace std::chrono_literals;

constexpr auto patience = 20s;  // a loaded machine is slow, never this slow

struct Threads {
  std::thread::id task_before, job, task_after;
};

Task<void> await_one_job(Runtime& rt, std::promise<std::pair<int, Threads>>& done) {
  Threads seen;
  seen.task_before = std::this_thread::get_id();
  const JobResult<int> result = co_await rt.blocking([&seen] {
    seen.job = std::this_thread::get_id();
    return 41;
  });
  seen.task_after = std::this_thread::get_id();
  // A failed job would give -1 + 1 = 0, so only a job that returned 41 leads to 42.
  done.set_value({result.value_or(-1) + 1, seen});
}

TEST(Runtime, ATaskAwaitsItsJobOnTheBlockingPoolAndGoesOnOnTheTaskPool) {
  Runtime rt(1, 1);
  std::promise<std::pair<int, Threads>> done;
  rt.spawn(await_one_job(rt, done));
  auto answer = done.get_future();
  // The check is fatal because get() on an answer that never comes would block without limit.
  ASSERT_EQ(answer.wait_for(patience), std::future_status::ready);
  const auto [value, seen] = answer.get();
  EXPECT_EQ(value, 42);
  EXPECT_NE(seen.job, seen.task_before);
  // One worker: the task went on where it began.
  EXPECT_EQ(seen.task_after, seen.task_before);
}

Task<void> await_held_job(Runtime& rt, std::latch& release, std::atomic<int>& answered) {
  const JobResult<void> result = co_await rt.blocking([&release] { release.wait(); });
  if (result) ++answered;
}

TEST(Runtime, TasksWaitingForTheirJobsHoldNoWorker) {
  // One worker and more pending jobs than blocking threads.
  Runtime rt(1, 2);
  constexpr int pending = 6;
  std::latch release(1);
  std::atomic<int> answered{0};
  for (int i = 0; i < pending; ++i) rt.spawn(await_held_job(rt, release, answered));

  std::promise<void> other;
  // This callable needs the only worker, so it runs before the release only if the six waiting
  // tasks have suspended and given that worker back.
  rt.spawn([&other] { other.set_value(); });
  const bool ran_meanwhile = other.get_future().wait_for(patience) == std::future_status::ready;
  // Release comes before the check, so the held jobs can finish whether or not the other task ran.
  release.count_down();
  EXPECT_TRUE(ran_meanwhile);

  const auto end = std::chrono::steady_clock::now() + patience;
  while (answered.load() < pending && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(answered.load(), pending);
}

Task<void> await_failing_job(Runtime& rt, std::promise<JobResult<int>>& done) {
  // The exception arrives as the error inside JobResult; if co_await rethrew it, set_value would
  // not be reached.
  done.set_value(co_await rt.blocking([]() -> int { throw std::runtime_error("disk gone"); }));
}

TEST(Runtime, AJobThatThrowsGivesAJoinError) {
  Runtime rt(1, 1);
  std::promise<JobResult<int>> done;
  rt.spawn(await_failing_job(rt, done));
  auto answer = done.get_future();
  ASSERT_EQ(answer.wait_for(patience), std::future_status::ready);
  const JobResult<int> result = answer.get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "the blocking job failed: disk gone");
}

// Reports its own destruction through a promise it does not own. The promise must outlive it and
// serve one Guard only, since a second set_value throws.
struct Guard {
  explicit Guard(std::promise<void>* p) : released(p) {}
  ~Guard() { released->set_value(); }
  std::promise<void>* released;
};

Task<void> throwing_task(std::unique_ptr<Guard>) {
  // This co_await makes the function a coroutine. Without it the throw would happen in the caller,
  // before spawn is reached.
  co_await asio::this_coro::executor;
  throw std::runtime_error("task failed");
}

TEST(Runtime, ATaskThatThrowsEndsAloneAndReleasesWhatItHeld) {
  Runtime rt(1, 1);
  std::promise<void> released;
  std::promise<void> released_by_coroutine;
  auto guard = std::make_unique<Guard>(&released);
  rt.spawn([g = std::move(guard)] { throw std::runtime_error("task failed"); });
  rt.spawn(throwing_task(std::make_unique<Guard>(&released_by_coroutine)));
  EXPECT_EQ(released.get_future().wait_for(patience), std::future_status::ready);
  EXPECT_EQ(released_by_coroutine.get_future().wait_for(patience), std::future_status::ready);
  // With a single worker, this task runs only if that worker survived both exceptions.
  std::promise<int> next;
  rt.spawn([&] { next.set_value(5); });
  auto five = next.get_future();
  ASSERT_EQ(five.wait_for(patience), std::future_status::ready);
  EXPECT_EQ(five.get(), 5);
}

TEST(Runtime, WorkPostedToTheMainThreadFromATaskArrivesInIssueOrder) {
  claim_main_thread();
  Runtime rt(2, 1);
  // Filled and read on the test thread alone, which iterates the main context, so it needs no
  // lock.
  std::vector<int> order;
  std::atomic<bool> done{false};
  rt.spawn([&] {
    for (int i = 0; i < 50; ++i) post_to_main([&order, i] { order.push_back(i); });
    call_on_main([&] { done = true; });
  });
  while (!done.load()) g_main_context_iteration(nullptr, TRUE);
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(Runtime, TheProcessRuntimeIsOne) { EXPECT_EQ(&runtime(), &runtime()); }

}  // namespace
}  // namespace vumak::shell
