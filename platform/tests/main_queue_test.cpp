/*
 * Checks that MainQueue::post_to_main hands jobs from any thread to the GLib default main loop,
 * where they run on the thread that runs that loop and in the order they were posted. Each test
 * makes a loop, posts jobs, runs the loop until the last job quits it, and then checks the
 * recorded order.
 */
#include "platform/main_queue.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kestrune {
namespace {

// Jobs posted from several threads run on the main thread, each thread's jobs in the order it
// posted them, however the posts interleave.
TEST(MainQueue, RunsJobsOnTheMainThreadInPostingOrder) {
  constexpr int kThreads = 4;
  constexpr int kJobs = 2000;
  MainQueue queue;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::vector<std::vector<int>> seen(kThreads);
  // Only the jobs touch done, seen and all_on_main, and the test requires them all to run on the
  // main thread, so these need no lock. The last of the 4 × 2000 = 8000 jobs stops the loop.
  int done = 0;
  bool all_on_main = true;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int j = 0; j < kJobs; ++j) {
        queue.post_to_main([&, t, j] {
          all_on_main = all_on_main && queue.on_main();
          seen[t].push_back(j);
          if (++done == kThreads * kJobs) g_main_loop_quit(loop);
        });
      }
    });
  }
  g_main_loop_run(loop);
  // The loop can only end on the 8000th job, so every poster has finished posting by then and
  // joining here cannot wait on a post.
  for (auto& poster : posters) poster.join();
  g_main_loop_unref(loop);

  EXPECT_TRUE(all_on_main);
  for (const auto& jobs : seen) {
    ASSERT_EQ(jobs.size(), static_cast<std::size_t>(kJobs));
    for (int j = 0; j < kJobs; ++j) ASSERT_EQ(jobs[j], j);
  }
}

TEST(MainQueue, AJobPostedByAJobRunsAfterTheOnesBeforeIt) {
  MainQueue queue;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::vector<char> order;
  queue.post_to_main([&] {
    order.push_back('a');
    queue.post_to_main([&] {
      order.push_back('c');
      g_main_loop_quit(loop);
    });
  });
  queue.post_to_main([&] { order.push_back('b'); });
  // The nested job is posted while 'a' runs, after 'b' is already queued, so it must run third.
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'c'}));
}

}  // namespace
}  // namespace kestrune
