#pragma once
// The pool that runs the blocking work of commands. It grows a thread whenever a job finds no
// idle one, up to a generous cap, because loads waiting for the load lock and exports waiting
// on a save dialog each hold a thread for a long time. Idle threads leave after a while.
// Every job runs inside try/catch: nothing ever escapes a pool thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace kestrune {

class BlockingPool {
 public:
  static constexpr std::size_t kDefaultMaxThreads = 64;
  static constexpr std::chrono::milliseconds kDefaultIdleExit{10'000};

  explicit BlockingPool(std::size_t max_threads = kDefaultMaxThreads,
                        std::chrono::milliseconds idle_exit = kDefaultIdleExit);
  // Runs every job already submitted, then joins the threads.
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Queues a job. An exception it throws is swallowed; a job that must report one catches it
  // itself (see `run`).
  void submit(std::move_only_function<void()> job);

  // Queues `work` and gives its result, or the exception it threw, through a future.
  template <class F>
  std::future<std::invoke_result_t<F&>> run(F work) {
    std::packaged_task<std::invoke_result_t<F&>()> task(std::move(work));
    auto result = task.get_future();
    submit([task = std::move(task)]() mutable { task(); });
    return result;
  }

  std::size_t thread_count() const;

 private:
  struct Worker {
    std::thread thread;
    bool finished = false;
  };

  void work(std::list<Worker>::iterator self);
  void reap_finished(std::unique_lock<std::mutex>& lock);

  const std::size_t max_threads_;
  const std::chrono::milliseconds idle_exit_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::move_only_function<void()>> jobs_;
  std::list<Worker> workers_;
  std::size_t idle_ = 0;
  std::size_t live_ = 0;
  bool stopping_ = false;
};

}  // namespace kestrune
