#pragma once
// The cores this process may run on (its affinity, as taskset sets it): the every-core side of a
// speed-up runs that many workers, and the efficiency divides by it, so a pinned run reads true.

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <thread>

namespace kestrune {

inline std::size_t usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    return std::max(1u, std::thread::hardware_concurrency());
  }
  return static_cast<std::size_t>(CPU_COUNT(&set));
}

}  // namespace kestrune
