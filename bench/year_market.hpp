#pragma once
// The "year" market the benchmarks share: 252 sessions of 5-minute bars, 60 strikes each side
// and 3 expiries ahead (19,908 snapshots of up to 726 quotes).

#include "engine/synth_config.hpp"

namespace kestrune {

inline SynthConfig year_config() {
  SynthConfig config;
  config.sessions = 252;
  config.bar_minutes = 5;
  config.strikes_each_side = 60;
  config.expiries_ahead = 3;
  return config;
}

}  // namespace kestrune
