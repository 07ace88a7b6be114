#pragma once
// The settings of the generated market, with the defaults used when a request names none.

#include <cstdint>

namespace kestrune {

struct SynthConfig {
  std::int32_t start_date = 20000;  // 2024-10-04, a Friday
  std::uint64_t sessions = 20;
  std::uint16_t bar_minutes = 5;
  double start_spot = 5000.0;
  double annual_vol = 0.16;
  double implied_vol = 0.18;
  double strike_step = 25.0;
  std::uint64_t strikes_each_side = 20;
  std::uint64_t expiries_ahead = 3;
  double spread_pct = 0.04;
  double min_half_spread = 0.05;
  double rate = 0.04;
  double dividend_yield = 0.0;
  std::uint64_t seed = 42;
  friend bool operator==(const SynthConfig&, const SynthConfig&) = default;
};

}  // namespace kestrune
