/*
 * Hashes a byte stream on a second thread. update copies bytes into filling_, and hand_over moves
 * each full block into the waiting_ queue. hash_blocks pops each block, hashes it outside the lock
 * and returns its buffer to spare_ for reuse. One mutex and one condition variable serve both
 * threads, so every change notifies all waiters. finish hands over the last block, which may be
 * partial or empty, and waits for done_.
 */
#include "platform/updater/background_hasher.hpp"

#include <utility>

namespace kestrune {

BackgroundHasher::BackgroundHasher() : thread_([this] { hash_blocks(); }) {
  filling_.reserve(kBlockBytes);
}

BackgroundHasher::~BackgroundHasher() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundHasher::update(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t room = kBlockBytes - filling_.size();
    const std::size_t taken = std::min(room, bytes.size());
    filling_.insert(filling_.end(), bytes.begin(), bytes.begin() + taken);
    bytes = bytes.subspan(taken);
    if (filling_.size() == kBlockBytes) hand_over(false);
  }
}

Blake2b512 BackgroundHasher::finish() {
  hand_over(true);
  std::unique_lock lock(lock_);
  changed_.wait(lock, [this] { return done_; });
  return hash_;
}

void BackgroundHasher::hand_over(bool last) {
  std::unique_lock lock(lock_);
  // This blocks the caller while kMaxWaiting blocks are queued, which bounds memory to a few MiB.
  changed_.wait(lock, [this] { return waiting_.size() < kMaxWaiting; });
  waiting_.push_back(std::move(filling_));
  last_given_ = last;
  if (spare_.empty()) {
    filling_ = Block();
    filling_.reserve(kBlockBytes);
  } else {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
    filling_.clear();
  }
  lock.unlock();
  changed_.notify_all();
}

void BackgroundHasher::hash_blocks() {
  Blake2b512Hasher hasher;
  std::unique_lock lock(lock_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    // stopping_ is checked before the queue, so queued blocks are dropped when the object is
    // destroyed early.
    if (stopping_) return;
    Block block = std::move(waiting_.front());
    waiting_.pop_front();
    // last_given_ is set only by finish, and no block follows it, so the hash ends with the block
    // that empties the queue after that.
    const bool last = last_given_ && waiting_.empty();
    lock.unlock();
    changed_.notify_all();
    hasher.update(block);
    lock.lock();
    spare_.push_back(std::move(block));
    if (last) {
      hash_ = hasher.finish();
      done_ = true;
      changed_.notify_all();
      return;
    }
  }
}

}  // namespace kestrune
