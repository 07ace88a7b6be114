#pragma once
// Two ways of doing the same work timed in turns (first, second, first, second, …) so that both
// see the same load on a shared machine; each side's figure is the median of its turns, so one
// slow turn on either side does not move their ratio.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "bench/median.hpp"

namespace kestrune {

struct AlternatingMedians {
  double first = 0;  // seconds
  double second = 0;
};

// One untimed turn of each first (pools started, caches warm), then `turns` timed turns of each;
// each side returns the seconds it took.
inline AlternatingMedians alternating_medians(std::size_t turns,
                                              const std::function<double()>& first,
                                              const std::function<double()>& second) {
  first();
  second();
  std::vector<double> first_times;
  std::vector<double> second_times;
  for (std::size_t turn = 0; turn < turns; ++turn) {
    first_times.push_back(first());
    second_times.push_back(second());
  }
  return {median(std::move(first_times)), median(std::move(second_times))};
}

}  // namespace kestrune
