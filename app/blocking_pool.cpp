/*
 * Keeps worker records in a list, so each thread can mark its own record finished through an
 * iterator that stays valid while other records are added or removed. submit queues a job and
 * starts a thread only while idle threads are fewer than queued jobs and fewer than max_threads_
 * are live. Each thread takes jobs until it has waited idle_exit_ with none. A later submit that
 * starts a thread joins the finished records, with the lock released.
 */
#include "app/blocking_pool.hpp"

#include <algorithm>

namespace kestrune {

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_exit)
    : max_threads_(std::max<std::size_t>(max_threads, 1)), idle_exit_(idle_exit) {}

BlockingPool::~BlockingPool() {
  std::list<Worker> workers;
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (Worker& worker : workers) worker.thread.join();
}

void BlockingPool::submit(std::move_only_function<void()> job) {
  std::unique_lock lock(lock_);
  jobs_.push_back(std::move(job));
  // Example: with 2 idle threads and now 2 queued jobs, 2 >= 2, so a wake-up is enough and no
  // thread starts.
  if (idle_ >= jobs_.size() || live_ >= max_threads_) {
    lock.unlock();
    wake_.notify_one();
    return;
  }
  reap_finished(lock);
  auto self = workers_.emplace(workers_.end());
  try {
    self->thread = std::thread([this, self] { work(self); });
  } catch (...) {
    // No new thread: the threads already running take the job, or nobody does.
    workers_.erase(self);
    if (live_ > 0) return;
    jobs_.pop_back();
    throw;
  }
  ++live_;
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard guard(lock_);
  return live_;
}

void BlockingPool::work(std::list<Worker>::iterator self) {
  std::unique_lock lock(lock_);
  for (;;) {
    if (jobs_.empty()) {
      if (stopping_) break;
      ++idle_;
      const bool woken =
          wake_.wait_for(lock, idle_exit_, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (!woken) break;
      continue;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      // The job's owner reports its own faults; this only keeps the thread alive.
    }
    // The spent job is destroyed before relocking, so whatever it captured is released outside the
    // pool lock.
    job = nullptr;
    lock.lock();
  }
  --live_;
  self->finished = true;
}

void BlockingPool::reap_finished(std::unique_lock<std::mutex>& lock) {
  std::list<Worker> finished;
  for (auto it = workers_.begin(); it != workers_.end();) {
    auto next = std::next(it);
    if (it->finished) finished.splice(finished.end(), workers_, it);
    it = next;
  }
  if (finished.empty()) return;
  lock.unlock();
  for (Worker& worker : finished) worker.thread.join();
  lock.lock();
}

}  // namespace kestrune
