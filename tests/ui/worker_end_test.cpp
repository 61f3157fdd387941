// A worker's end, which a quit waits for with a bound: the mark must end the wait at
// once, or every quit during a run would last the whole bound.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/hand_back.h"

namespace {

using Clock = std::chrono::steady_clock;

// The mark wakes the thread waiting for it, long before the bound.
TEST(WorkerEnd, TheMarkWakesAWaiterLongBeforeTheBound) {
  rv::WorkerEnd end;
  EXPECT_FALSE(end.wait(0.05));
  std::atomic<bool> woke{false};
  Clock::time_point woke_at;
  std::thread waiter([&] {
    woke = end.wait(20);
    woke_at = Clock::now();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto marked_at = Clock::now();
  end.mark();
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_LT(woke_at - marked_at, std::chrono::seconds(10));
  EXPECT_TRUE(end.wait(0));  // marked once, ended for every later wait
}

}  // namespace
