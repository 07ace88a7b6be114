#pragma once
// The day the overlapping-writer program stores: one session of the synthetic market at one
// minute, its prices drawn from a seed of the writer's own, so each writer's file is told
// apart by its rows.

#include <cstdint>
#include <vector>

#include "engine/chain.hpp"
#include "engine/series.hpp"
#include "engine/synth.hpp"
#include "store/coverage.hpp"

namespace kestrune::testing {

inline constexpr std::int32_t kWriterDay = 20000;

inline SeriesKey writer_series() {
  return SeriesKey{"SPXW", 1};
}

inline Coverage writer_coverage() {
  return Coverage{kWriterDay + 30, 570, 960};
}

inline std::vector<ChainSnapshot> writer_day(std::uint64_t writer) {
  SynthConfig config;
  config.start_date = kWriterDay;
  config.sessions = 1;
  config.bar_minutes = 1;
  config.strikes_each_side = 10;
  config.seed = 42 + writer;
  return generate_synthetic_market(config);
}

}  // namespace kestrune::testing
