#pragma once
// BLAKE2b-512 of a stream, computed on a thread of its own so that hashing overlaps receiving
// and writing the download: bytes are copied into blocks of 1 MiB, and at most four blocks wait
// for the hashing thread before `update` waits for it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/updater/minisign.hpp"

namespace kestrune {

class BackgroundHasher {
 public:
  BackgroundHasher();
  // Stops the thread; a hash not finished is dropped.
  ~BackgroundHasher();
  BackgroundHasher(const BackgroundHasher&) = delete;
  BackgroundHasher& operator=(const BackgroundHasher&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  // The hash of every byte given; call once.
  Blake2b512 finish();

 private:
  using Block = std::vector<std::uint8_t>;
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  static constexpr std::size_t kMaxWaiting = 4;

  void hand_over(bool last);
  void hash_blocks();

  Block filling_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Block> waiting_;
  std::vector<Block> spare_;
  bool last_given_ = false;
  bool stopping_ = false;
  bool done_ = false;
  Blake2b512 hash_{};
  std::thread thread_;  // last: started once everything it uses exists
};

}  // namespace kestrune
