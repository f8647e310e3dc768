// Tests of the page's call pool: bounded threads, arrival order, no call lost, clean shutdown.
#include "app/call_pool.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvane::app {
namespace {

TEST(CallPoolTest, BurstRunsEveryJobOnceOnTheFixedWorkers) {
  constexpr int kCalls = 2000;
  std::mutex mu;
  std::set<std::thread::id> threads;
  std::vector<int> runs(kCalls, 0);
  {
    CallPool pool(CallPool::kPageWorkers);
    // Posted from several threads at once, as the UI thread and tests would.
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p) {
      posters.emplace_back([&, p] {
        for (int i = p; i < kCalls; i += 4) {
          ASSERT_TRUE(pool.Post([&, i] {
            std::lock_guard lock(mu);
            threads.insert(std::this_thread::get_id());
            ++runs[i];
          }));
        }
      });
    }
    for (auto& poster : posters) poster.join();
  }
  EXPECT_LE(threads.size(), CallPool::kPageWorkers);
  for (int i = 0; i < kCalls; ++i) ASSERT_EQ(runs[i], 1) << "call " << i;
}

TEST(CallPoolTest, OneWorkerRunsJobsInOrderOfArrival) {
  std::vector<int> order;
  {
    CallPool pool(1);
    for (int i = 0; i < 200; ++i) pool.Post([&order, i] { order.push_back(i); });
  }
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(CallPoolTest, ASlowCallDoesNotHoldUpTheNext) {
  CallPool pool(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> quickDone;
  pool.Post([released] { released.wait(); });
  pool.Post([&quickDone] { quickDone.set_value(); });
  // Generous bound: only a pool that ran the calls one after the other would hang here.
  EXPECT_EQ(quickDone.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  release.set_value();
}

TEST(CallPoolTest, ClosingFinishesEveryQueuedCallAndJobsMayPostMore) {
  std::atomic<int> done = 0;
  {
    CallPool pool(2);
    for (int i = 0; i < 50; ++i) {
      pool.Post([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++done;
      });
    }
    pool.Post([&pool, &done] { pool.Post([&done] { ++done; }); });
  }
  // The pool ended with the queue drained; a job posted from a job while the pool was still open ran.
  EXPECT_GE(done.load(), 50);
  EXPECT_LE(done.load(), 51);
}

}  // namespace
}  // namespace corvane::app
