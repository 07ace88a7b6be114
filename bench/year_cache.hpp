#pragma once
// The year market as the cache holds it after a load: quotes rounded to the option tick as
// vendor quotes are (bids down, asks up; 0.05 under 3.00, else 0.10), stored as one series over
// its calendar range, so weekends and holidays are files without rows.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "bench/year_market.hpp"
#include "engine/synth.hpp"
#include "files/file_io.hpp"
#include "store/cache_layout.hpp"
#include "store/coverage.hpp"
#include "store/write_cached_days.hpp"

namespace kestrune {

// In whole cents, so that the result is exactly cents / 100 and the day files take scale 100.
inline double to_tick(double price, bool up) {
  const double cents = up ? std::ceil(price * 100 - 1e-6) : std::floor(price * 100 + 1e-6);
  const double tick = cents < 300 ? 5 : 10;
  return (up ? std::ceil(cents / tick) : std::floor(cents / tick)) * tick / 100;
}

inline std::vector<ChainSnapshot> rounded_market(const SynthConfig& config) {
  std::vector<ChainSnapshot> market = generate_synthetic_market(config);
  for (ChainSnapshot& snapshot : market) {
    for (OptionQuote& quote : snapshot.quotes) {
      quote.bid = to_tick(quote.bid, false);
      quote.ask = to_tick(quote.ask, true);
    }
  }
  return market;
}

inline constexpr std::uint32_t kBenchMaxDte = 30;

// Every calendar day from the market's first to its last, each day as the loader writes it.
inline void write_series(const std::filesystem::path& data_dir, const SeriesKey& key,
                         const std::vector<ChainSnapshot>& market) {
  const auto folder = series_dir(data_dir, key);
  if (!folder || !create_folders(*folder)) throw std::runtime_error("cannot create the series");
  const std::int32_t first = market.front().day;
  const std::int32_t last = market.back().day;
  std::size_t begin = 0;
  for (std::int32_t day = first; day <= last; ++day) {
    std::size_t end = begin;
    while (end < market.size() && market[end].day == day) ++end;
    const std::span<const ChainSnapshot> snapshots(market.data() + begin, end - begin);
    const Coverage coverage{expiry_horizon(day, kBenchMaxDte), 570, 960};
    if (!write_cached_days(data_dir, key, "SPX", coverage, day, day, snapshots, last)) {
      throw std::runtime_error("cannot write the series");
    }
    begin = end;
  }
}

}  // namespace kestrune
