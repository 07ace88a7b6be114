#include "app/utc_clock.hpp"

#include <algorithm>
#include <chrono>

namespace kestrune {

std::int64_t system_utc_seconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t seconds = std::chrono::floor<std::chrono::seconds>(since_epoch).count();
  return std::max<std::int64_t>(seconds, 0);
}

}  // namespace kestrune
