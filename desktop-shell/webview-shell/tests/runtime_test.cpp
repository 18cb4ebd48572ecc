#include "vumak/shell/runtime.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vumak/shell/main_thread.h"

namespace vumak::shell {
namespace {

TEST(Runtime, TasksRunOnTheTaskPoolAndAwaitBlockingJobs) {
  Runtime rt(2, 2);
  std::promise<std::pair<int, bool>> done;
  const auto caller = std::this_thread::get_id();
  rt.spawn([&] {
    auto job = rt.spawn_blocking([&] { return std::this_thread::get_id() != caller ? 41 : 0; });
    auto result = job.join();
    done.set_value({result.value_or(-1) + 1, std::this_thread::get_id() != caller});
  });
  auto [value, elsewhere] = done.get_future().get();
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(elsewhere);
}

TEST(Runtime, AJobThatThrowsJoinsWithAnError) {
  Runtime rt(1, 1);
  auto job = rt.spawn_blocking([]() -> int { throw std::runtime_error("disk gone"); });
  auto result = job.join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "the blocking job failed: disk gone");

  auto fine = rt.spawn_blocking([] {});
  EXPECT_TRUE(fine.join().has_value());
}

TEST(Runtime, AJobDroppedBeforeItRanJoinsWithAnError) {
  auto rt = std::make_unique<Runtime>(1, 1);
  rt->shutdown();
  auto queued = rt->spawn_blocking([] { return 1; });  // never runs on a stopped pool
  rt.reset();
  auto result = queued.join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "the blocking job was dropped before it finished");
}

TEST(Runtime, ATaskThatThrowsEndsAloneAndReleasesWhatItHeld) {
  Runtime rt(1, 1);
  struct Guard {
    explicit Guard(std::promise<void>* p) : released(p) {}
    ~Guard() { released->set_value(); }
    std::promise<void>* released;
  };
  std::promise<void> released;
  auto guard = std::make_unique<Guard>(&released);
  rt.spawn([g = std::move(guard)] { throw std::runtime_error("task failed"); });
  EXPECT_EQ(released.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  std::promise<int> next;
  rt.spawn([&] { next.set_value(5); });
  EXPECT_EQ(next.get_future().get(), 5);
}

TEST(Runtime, WorkPostedToTheMainThreadFromATaskArrivesInIssueOrder) {
  claim_main_thread();
  Runtime rt(2, 1);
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
