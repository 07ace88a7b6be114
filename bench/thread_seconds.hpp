#pragma once
// CPU seconds of the calling thread: the machine may be shared, and a ratio of two runs should
// not move with the time the thread spends waiting for a core.

#include <time.h>

namespace kestrune {

inline double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The thread's CPU seconds that `run` takes.
inline double seconds_of(auto&& run) {
  const double start = thread_seconds();
  run();
  return thread_seconds() - start;
}

}  // namespace kestrune
