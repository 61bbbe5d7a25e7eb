// Shell units under odd load and input.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "app/base/serial_queue.h"

namespace plumwick {
namespace {

TEST(ShellRobustness, SerialQueueRunsALongBacklogInOrder) {
  SerialQueue queue;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  // This job holds the queue at the gate, so the 200,000 later jobs pile up until
  // release.set_value() frees them.
  queue.enqueue([gate] { gate.wait(); });
  constexpr int jobs = 200000;
  std::atomic<int> next{0};
  std::atomic<bool> inOrder{true};
  QFuture<void> last;
  for (int i = 0; i < jobs; ++i)
    last = queue.enqueue([i, &next, &inOrder] {
      // Job i reads i only if exactly i jobs counted before it, so one swapped pair clears
      // inOrder.
      if (next.fetch_add(1) != i) inOrder = false;
    });
  release.set_value();
  queue.drain();
  EXPECT_TRUE(last.isFinished());
  EXPECT_EQ(next.load(), jobs);
  EXPECT_TRUE(inOrder.load());
  EXPECT_FALSE(queue.busy());
}

}  // namespace
}  // namespace plumwick
