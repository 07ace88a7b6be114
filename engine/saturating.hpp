#pragma once
// Float-to-integer conversion without undefined behaviour: out-of-range values saturate and
// NaN gives 0.

#include <cstdint>
#include <limits>

namespace kestrune {

inline std::uint32_t saturating_u32(double value) {
  constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
  if (!(value > 0)) return 0;
  if (value >= kMax) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

}  // namespace kestrune
