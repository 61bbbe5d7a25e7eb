#include "app/container/pool_each.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <atomic>
#include <stdexcept>

#include "app/base/pool_run.h"

namespace plumwick {
namespace {

TEST(PoolEach, RunsEveryIndexOnce) {
  for (const std::size_t count : {0u, 1u, 7u, 1000u}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> runs(count);
    poolEach(count, [&](std::size_t i) { ++runs[i]; });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
  }
}

TEST(PoolEach, PassesOnTheLowestFailure) {
  std::atomic<int> ran{0};
  try {
    poolEach(200, [&](std::size_t i) {
      ++ran;
      if (i == 40 || i == 150) throw std::runtime_error("job " + std::to_string(i));
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "job 40");
  }
  EXPECT_GE(ran.load(), 41);
}

// The export runs on the pool and fans out from there: with no thread to
// spare, the caller does all the work instead of waiting for helpers.
TEST(PoolEach, FinishesOnAFullPool) {
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  std::atomic<int> sum{0};
  poolRun([&] {
    PoolBatch early(50, [&](std::size_t i) { sum += int(i); });
    poolEach(50, [&](std::size_t i) { sum += int(i); });
    early.finish();
  }).waitForFinished();
  pool->setMaxThreadCount(threads);
  EXPECT_EQ(sum.load(), 2 * 1225);
}

}  // namespace
}  // namespace plumwick
