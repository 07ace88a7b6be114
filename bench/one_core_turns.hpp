#pragma once
// The one-thread side of a speed-up, run on the calling thread pinned to each of the process's
// cores in turn. On a shared host one virtual core can run at half the speed of the others for
// minutes; left to the scheduler, a one-thread figure is that of whichever core the thread
// stayed on, and a speed-up over it moved by a third from run to run.

#include <pthread.h>
#include <sched.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace kestrune {

class OneCoreTurns {
 public:
  OneCoreTurns() {
    if (pthread_getaffinity_np(pthread_self(), sizeof allowed_, &allowed_) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed_)) cores_.push_back(cpu);
    }
  }

  // The seconds `timed` takes on the next core; the thread's own cores are given back
  // afterwards, as the every-core side runs on this thread too.
  double on_next_core(const std::function<double()>& timed) {
    if (cores_.empty()) return timed();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cores_[next_++ % cores_.size()], &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    const double seconds = timed();
    pthread_setaffinity_np(pthread_self(), sizeof allowed_, &allowed_);
    return seconds;
  }

 private:
  cpu_set_t allowed_{};
  std::vector<int> cores_;
  std::size_t next_ = 0;
};

}  // namespace kestrune
