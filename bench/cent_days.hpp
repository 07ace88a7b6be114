#pragma once
// The days the day file benchmarks write and read: the first session of a generated market
// with three expiries ahead, prices rounded to cents. A day of the year market (5-minute bars,
// 726 quotes a bar) and a heavy day (1-minute bars, 19,998 quotes a minute).

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/year_market.hpp"
#include "engine/synth.hpp"

namespace kestrune {

inline std::vector<ChainSnapshot> cent_day(SynthConfig config) {
  config.sessions = 3;
  config.expiries_ahead = 3;
  std::vector<ChainSnapshot> market = generate_synthetic_market(config);
  const std::int32_t first_day = market.front().day;
  std::erase_if(market, [&](const ChainSnapshot& s) { return s.day != first_day; });
  for (ChainSnapshot& s : market) {
    for (OptionQuote& q : s.quotes) {
      q.bid = std::round(q.bid * 100) / 100;
      q.ask = std::round(q.ask * 100) / 100;
    }
  }
  return market;
}

inline const std::vector<ChainSnapshot>& year_day() {
  static const std::vector<ChainSnapshot> day = cent_day(year_config());
  return day;
}

inline const std::vector<ChainSnapshot>& heavy_day() {
  static const std::vector<ChainSnapshot> day = [] {
    SynthConfig config;
    config.bar_minutes = 1;
    config.strikes_each_side = 1666;
    config.strike_step = 1.0;
    return cent_day(config);
  }();
  return day;
}

inline std::vector<const ChainSnapshot*> pointers(const std::vector<ChainSnapshot>& day) {
  std::vector<const ChainSnapshot*> out;
  for (const ChainSnapshot& s : day) out.push_back(&s);
  return out;
}

inline std::uint64_t rows_of(const std::vector<ChainSnapshot>& day) {
  std::uint64_t rows = 0;
  for (const ChainSnapshot& s : day) rows += s.quotes.size();
  return rows;
}

}  // namespace kestrune
