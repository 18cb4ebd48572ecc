/*
 * Pins down raise_last_seen, which lifts an atomic stamp and tells the caller whether this very
 * call lifted it. A table covers single calls; after that, threads race with equal stamps and with
 * mixed ones, since a caller that reacts to true must get it just once per stamp.
 */
#include "last_seen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace vumak::signin {
namespace {

// The extremes catch a comparison done by subtraction, which would overflow between them.
constexpr auto min = std::numeric_limits<std::int64_t>::min();
constexpr auto max = std::numeric_limits<std::int64_t>::max();

TEST(LastSeenRaise, OnlyAGreaterStampRaises) {
  const struct {
    std::int64_t seen, stamp;
    bool raised;
    std::int64_t after;
  } cases[] = {
      {0, 1, true, 1},       {0, 0, false, 0},   {0, -5, false, 0},     {100, 99, false, 100},
      {100, 101, true, 101}, {-7, -3, true, -3}, {min, max, true, max}, {max, min, false, max},
  };
  for (const auto& c : cases) {
    std::atomic<std::int64_t> seen{c.seen};
    EXPECT_EQ(raise_last_seen(seen, c.stamp), c.raised) << c.seen << " <- " << c.stamp;
    EXPECT_EQ(seen.load(), c.after) << c.seen << " <- " << c.stamp;
  }
}

TEST(LastSeenRaise, RacersWithTheSameStampReactOnce) {
  constexpr int racers = 8;
  for (int round = 0; round < 200; ++round) {
    std::atomic<std::int64_t> seen{round};
    // Holds the threads back until all are started, so that their calls overlap as much as
    // possible.
    std::atomic<bool> go{false};
    std::atomic<int> raised{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < racers; ++i) {
      threads.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        // Every racer offers the same greater stamp, in round 0 a step from 0 to 1000, so exactly
        // one may win.
        if (raise_last_seen(seen, round + 1000)) raised.fetch_add(1);
      });
    }
    go.store(true);
    for (auto& t : threads) t.join();
    ASSERT_EQ(raised.load(), 1) << "round " << round;
    ASSERT_EQ(seen.load(), round + 1000);
  }
}

TEST(LastSeenRaise, NeverGoesDownUnderRacingStamps) {
  std::atomic<std::int64_t> seen{0};
  std::atomic<bool> done{false};
  // An observer that would notice a step down.
  std::thread observer([&] {
    std::int64_t last = seen.load();
    while (!done.load()) {
      const std::int64_t now = seen.load();
      ASSERT_GE(now, last);
      last = now;
    }
  });
  constexpr int writers = 6;
  constexpr int per_writer = 5000;
  // One list per writer, sized before the threads start, so no lock is needed.
  std::vector<std::vector<std::int64_t>> won(writers);
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      // Each writer offers its own interleaved, partly falling sequence.
      for (int i = 0; i < per_writer; ++i) {
        // With 6 writers, the stamp modulo 6 is w, so no two writers share a value. One writer
        // does repeat itself: 60 + w comes at i = 10 and again at i = 60.
        const std::int64_t stamp = (i % 3 == 0 ? i - 50 : i) * writers + w;
        if (raise_last_seen(seen, stamp)) won[w].push_back(stamp);
      }
    });
  }
  for (auto& t : threads) t.join();
  done.store(true);
  observer.join();

  // The last i, 4999, is no multiple of 3, so writer 5 offers 4999 * 6 + 5 = 29999, the highest
  // stamp.
  EXPECT_EQ(seen.load(), static_cast<std::int64_t>(per_writer - 1) * writers + (writers - 1));
  // Every winning stamp is distinct: no value was raised to twice.
  std::vector<std::int64_t> all;
  for (const auto& list : won) {
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    all.insert(all.end(), list.begin(), list.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

}  // namespace
}  // namespace vumak::signin
