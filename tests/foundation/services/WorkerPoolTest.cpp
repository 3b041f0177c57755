#include "foundation/services/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ThreadPriority.h"

namespace {

// Each index counts its own runs in its own slot: a slot run twice, or
// never, shows; the caller reads the slots after the call without a lock,
// which the sanitizers check is safe.
void ExpectEachIndexOnce(WorkerPool& pool, size_t count) {
  std::vector<int> runs(count, 0);
  pool.RunEach(count, [&](size_t i) { ++runs[i]; });
  EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), static_cast<std::ptrdiff_t>(count))
      << count << " indices on " << pool.WorkerCount() << " workers";
}

TEST(WorkerPool, EveryIndexRunsExactlyOnce) {
  for (unsigned workers : {0u, 1u, 3u}) {
    WorkerPool pool(workers);
    EXPECT_EQ(pool.WorkerCount(), workers);
    for (size_t count : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(4), size_t(1000)}) {
      ExpectEachIndexOnce(pool, count);
    }
  }
}

// The workers and the caller run side by side: four indices that each wait
// for all four to have started can only finish on three workers and the
// calling thread together.
TEST(WorkerPool, WorkersAndTheCallerRunTogether) {
  WorkerPool pool(3);
  std::mutex mutex;
  std::condition_variable arrived;
  int inside = 0;
  std::vector<int> sawAll(4, 0);
  std::vector<std::thread::id> ranOn(4);
  pool.RunEach(4, [&](size_t i) {
    std::unique_lock lock(mutex);
    ++inside;
    arrived.notify_all();
    sawAll[i] = arrived.wait_for(lock, std::chrono::seconds(20), [&] { return inside == 4; });
    ranOn[i] = std::this_thread::get_id();
  });
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(sawAll[i]) << i;
  std::sort(ranOn.begin(), ranOn.end());
  EXPECT_EQ(std::unique(ranOn.begin(), ranOn.end()) - ranOn.begin(), 4);
  EXPECT_NE(std::find(ranOn.begin(), ranOn.end(), std::this_thread::get_id()), ranOn.end()) << "the caller helps";
}

// Callers on several threads at once, each also calling the pool again from
// inside its tasks, while the single worker is kept busy: every call still
// ends with each of its indices run once.
TEST(WorkerPool, CallsFromManyThreadsAndFromInsideTasksAllFinish) {
  WorkerPool pool(1);
  std::vector<std::thread> callers;
  std::vector<int> ok(6, 0);
  for (size_t c = 0; c < ok.size(); ++c) {
    callers.emplace_back([&pool, &ok, c] {
      std::vector<std::vector<int>> inner(8, std::vector<int>(50, 0));
      pool.RunEach(inner.size(), [&](size_t i) {
        pool.RunEach(inner[i].size(), [&](size_t j) { inner[i][j] += static_cast<int>(c + 1); });
      });
      bool all = true;
      for (const auto& runs : inner)
        all = all && std::all_of(runs.begin(), runs.end(), [c](int v) { return v == static_cast<int>(c + 1); });
      ok[c] = all ? 1 : 0;
    });
  }
  for (std::thread& t : callers) t.join();
  for (size_t c = 0; c < ok.size(); ++c) EXPECT_EQ(ok[c], 1) << "caller " << c;
}

TEST(WorkerPool, AThrowingTaskLetsTheOthersRunAndReachesTheCaller) {
  for (unsigned workers : {0u, 2u}) {
    WorkerPool pool(workers);
    std::vector<int> runs(100, 0);
    try {
      pool.RunEach(runs.size(), [&](size_t i) {
        ++runs[i];
        if (i % 10 == 3) throw std::runtime_error("index " + std::to_string(i));
      });
      ADD_FAILURE() << "no exception reached the caller";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("index ", 0), 0u) << e.what();
    }
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 100);
    // The pool goes on working after a failed call.
    ExpectEachIndexOnce(pool, 50);
  }
}

TEST(WorkerPool, SharedPoolIsOneAndFitsTheMachine) {
  WorkerPool* shared = WorkerPool::Shared();
  EXPECT_EQ(WorkerPool::Shared(), shared);
  const unsigned cores = UsableProcessorCount();
  if (cores <= 1) {
    EXPECT_EQ(shared, nullptr);
    return;
  }
  ASSERT_NE(shared, nullptr);
  EXPECT_LE(shared->WorkerCount(), std::min(cores - 1, WorkerPool::kMaxSharedWorkers));
  EXPECT_GE(shared->WorkerCount(), 1u);
  ExpectEachIndexOnce(*shared, 300);
}

}  // namespace
