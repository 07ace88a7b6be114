#pragma once
// The one-thread side of a speed-up, run on the calling thread pinned to each of the process's
// cores in turn. On a shared host one virtual core can run at two thirds of the speed of the
// others for minutes, and which ones do changes: left to the scheduler, a one-thread figure is
// that of whichever core the thread stayed on, and a speed-up over it moved by a third from run
// to run.

#include <pthread.h>
#include <sched.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "bench/median.hpp"

namespace kestrune {

class OneCoreTurns {
 public:
  OneCoreTurns() {
    if (pthread_getaffinity_np(pthread_self(), sizeof allowed_, &allowed_) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed_)) cores_.push_back(cpu);
    }
    seconds_.resize(cores_.size());
  }

  // The seconds `timed` takes on the next core; the thread's own cores are given back
  // afterwards, as the every-core side runs on this thread too. The first turn only warms
  // caches and is not kept.
  double on_next_core(const std::function<double()>& timed) {
    if (cores_.empty()) return timed();
    const std::size_t core = next_ % cores_.size();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cores_[core], &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    const double seconds = timed();
    pthread_setaffinity_np(pthread_self(), sizeof allowed_, &allowed_);
    if (!warmed_) {
      warmed_ = true;
      return seconds;
    }
    seconds_[core].push_back(seconds);
    ++next_;
    return seconds;
  }

  // What the work takes with every core busy and nothing lost: each core's rate is the median
  // of its own turns, and the rates add up. A core slowed by the host slows the every-core side
  // as much as this, so a speed-up against it does not move with which cores are slow.
  double every_core_ideal_seconds() const {
    double rate = 0;
    for (const std::vector<double>& turns : seconds_) {
      if (!turns.empty()) rate += 1 / median(turns);
    }
    return rate > 0 ? 1 / rate : 0;
  }

 private:
  cpu_set_t allowed_{};
  std::vector<int> cores_;
  std::vector<std::vector<double>> seconds_;  // each core's kept turns
  std::size_t next_ = 0;
  bool warmed_ = false;
};

}  // namespace kestrune
