#pragma once
// The arguments of the synthetic runs: what to run, and the market to generate for it.

#include "engine/strategy.hpp"
#include "engine/sweep.hpp"
#include "engine/synth_config.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace kestrune {

struct BacktestRequest {
  StrategySpec spec;
  SynthConfig synth;  // the defaults when the member is absent; null is refused
};

struct SweepRequest {
  SweepSpec sweep;
  SynthConfig synth;
};

// The object form, or an array of one (the run alone) or two values.
json::Read<BacktestRequest> backtest_request_from_json(const json::Value& value, json::Mode mode);
json::Read<SweepRequest> sweep_request_from_json(const json::Value& value, json::Mode mode);

}  // namespace kestrune
