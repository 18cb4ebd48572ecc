#include "vumak/shell/state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vumak::shell {
namespace {

struct Counter {
  int value = 0;
};

TEST(ManagedState, RegistersOneValuePerType) {
  ManagedState state;
  EXPECT_EQ(state.try_get<Counter>(), nullptr);
  EXPECT_TRUE(state.manage(Counter{1}));
  EXPECT_FALSE(state.manage(Counter{2}));  // the first one stays
  ASSERT_NE(state.try_get<Counter>(), nullptr);
  EXPECT_EQ(state.try_get<Counter>()->value, 1);

  EXPECT_TRUE(state.manage(std::string("text")));
  EXPECT_EQ(*state.try_get<std::string>(), "text");
  EXPECT_EQ(state.try_get<int>(), nullptr);
}

TEST(ManagedState, ValuesStayPutAndAreShared) {
  ManagedState state;
  state.manage(Counter{});
  Counter* first = state.try_get<Counter>();
  for (int i = 0; i < 50; ++i) state.manage(i);  // more registrations move nothing
  EXPECT_EQ(state.try_get<Counter>(), first);
  first->value = 7;
  EXPECT_EQ(state.try_get<Counter>()->value, 7);
}

TEST(ManagedState, ValuesThatCannotMove) {
  struct Locked {
    std::mutex mutex;
    int value = 0;
  };
  ManagedState state;
  EXPECT_TRUE(state.emplace<Locked>());
  EXPECT_FALSE(state.emplace<Locked>());
  ASSERT_NE(state.try_get<Locked>(), nullptr);
  std::lock_guard lock(state.try_get<Locked>()->mutex);
  EXPECT_EQ(state.try_get<Locked>()->value, 0);
}

TEST(ManagedState, OnlyOneOfManyConcurrentRegistrationsWins) {
  ManagedState state;
  std::vector<std::thread> threads;
  std::atomic<int> wins{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      if (state.manage(Counter{i})) ++wins;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wins.load(), 1);
}

}  // namespace
}  // namespace vumak::shell
