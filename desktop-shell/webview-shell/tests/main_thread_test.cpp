/*
 * Checks that work sent from another thread runs on the thread that called claim_main_thread, and
 * in the order sent. Each test claims first, then iterates the default GLib context so that the
 * worker's posts can run; work sent from the main thread itself runs at once.
 */
#include "vumak/shell/main_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

namespace vumak::shell {
namespace {

// Iterates the default context until `done`.
void iterate_until(const std::atomic<bool>& done) {
  while (!done.load()) g_main_context_iteration(nullptr, TRUE);
}

TEST(MainThread, PostedWorkRunsOnTheMainThread) {
  claim_main_thread();
  EXPECT_TRUE(on_main_thread());

  std::atomic<bool> done{false};
  std::thread::id ran_on;
  std::thread worker([&] {
    EXPECT_FALSE(on_main_thread());
    post_to_main([&] {
      ran_on = std::this_thread::get_id();
      done = true;
    });
  });
  iterate_until(done);
  worker.join();
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(MainThread, WorkersGetResultsInOrder) {
  claim_main_thread();
  std::atomic<bool> done{false};
  std::vector<int> order;
  int answer = 0;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) post_to_main([&order, i] { order.push_back(i); });
    // Queued behind the five posts and waited for, so it sees all five entries: 5 * 10 = 50.
    answer = call_on_main([&] { return static_cast<int>(order.size()) * 10; });
    done = true;
    // Setting the flag does not end a blocking iteration; the wakeup makes iterate_until look
    // again.
    g_main_context_wakeup(nullptr);
  });
  iterate_until(done);
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(answer, 50);
}

TEST(MainThread, OnTheMainThreadWorkRunsAtOnce) {
  claim_main_thread();
  bool ran = false;
  post_to_main([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(call_on_main([] { return 3; }), 3);
  auto later = run_on_main([] { return 4; });
  EXPECT_EQ(later.get(), 4);
}

}  // namespace
}  // namespace vumak::shell
