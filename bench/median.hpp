#pragma once
// The middle of a set of timings (the upper middle of an even count): one slow turn on a shared
// machine does not move it.

#include <algorithm>
#include <vector>

namespace kestrune {

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace kestrune
