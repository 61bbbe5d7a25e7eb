/*
 * Checks that tasks posted from several threads run on the thread that owns the queue, in order,
 * and that closing the queue drops them. Tasks run while a test waits, or when it calls drain()
 * itself.
 */
#include "host/ui_task_queue.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "tests/support/test_support.h"

namespace plumwick::host {
namespace {

TEST(UiTaskQueue, TasksFromOtherThreadsRunOnTheUiThreadInOrder) {
  UiTaskQueue queue;
  const auto ui = std::this_thread::get_id();
  // One list per posting thread, because order is only expected within a thread, not between them.
  // The lists need no lock as long as the tasks run on this thread alone.
  std::vector<int> seen[3];
  bool offThread = false;
  std::vector<std::thread> posters;
  for (int t = 0; t < 3; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        queue.post([&, t, i] {
          offThread = offThread || std::this_thread::get_id() != ui;
          seen[t].push_back(i);
        });
    });
  for (auto& p : posters) p.join();
  ASSERT_TRUE(test::waitUntil([&] { return seen[0].size() + seen[1].size() + seen[2].size() == 600; }));
  EXPECT_FALSE(offThread);
  for (auto& s : seen) {
    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(s, expected);
  }
}

TEST(UiTaskQueue, TaskQueuedByATaskRunsInTheSameDrain) {
  UiTaskQueue queue;
  std::vector<std::string> order;
  queue.post([&] {
    order.push_back("a");
    // Posted while "a" runs, when "b" is already waiting, so "c" goes last, yet the same drain()
    // still reaches it.
    queue.post([&] { order.push_back("c"); });
  });
  queue.post([&] { order.push_back("b"); });
  queue.drain();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  queue.drain();  // a wake-up that finds nothing does nothing
  EXPECT_EQ(order.size(), 3u);
}

TEST(UiTaskQueue, ClosedQueueDropsWhatIsLeft) {
  UiTaskQueue queue;
  int ran = 0;
  queue.post([&] { ++ran; });
  queue.close();
  queue.post([&] { ++ran; });
  // Leaves time for a wake-up from the first post to arrive; it must find nothing to run.
  test::waitUntil([] { return false; }, 50);
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace plumwick::host
