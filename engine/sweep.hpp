#pragma once
// A parameter sweep: a base strategy, the axes of values to try, and what the grid gives back.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/result.hpp"
#include "engine/strategy.hpp"

namespace kestrune {

// One varied rule with its values. A null value (std::nullopt) switches the rule off.
struct SweepAxis {
  struct EntryDte {
    std::vector<std::uint32_t> values;
    friend bool operator==(const EntryDte&, const EntryDte&) = default;
  };
  struct EntryTime {
    std::vector<std::string> values;
    friend bool operator==(const EntryTime&, const EntryTime&) = default;
  };
  struct ProfitTargetPct {
    std::vector<std::optional<double>> values;
    friend bool operator==(const ProfitTargetPct&, const ProfitTargetPct&) = default;
  };
  struct StopLossPct {
    std::vector<std::optional<double>> values;
    friend bool operator==(const StopLossPct&, const StopLossPct&) = default;
  };
  struct ExitTime {
    std::vector<std::optional<std::string>> values;
    friend bool operator==(const ExitTime&, const ExitTime&) = default;
  };
  struct ExitAtDte {
    std::vector<std::optional<std::uint32_t>> values;
    friend bool operator==(const ExitAtDte&, const ExitAtDte&) = default;
  };
  struct MaxDaysInTrade {
    std::vector<std::optional<std::uint32_t>> values;
    friend bool operator==(const MaxDaysInTrade&, const MaxDaysInTrade&) = default;
  };
  struct Contracts {
    std::vector<std::uint32_t> values;
    friend bool operator==(const Contracts&, const Contracts&) = default;
  };
  struct PercentOfCapital {
    std::vector<double> values;
    friend bool operator==(const PercentOfCapital&, const PercentOfCapital&) = default;
  };
  // `leg` is a 0-based index into the base strategy's legs; the values replace its selector's
  // value, the mode stays.
  struct LegStrike {
    std::uint64_t leg = 0;
    std::vector<double> values;
    friend bool operator==(const LegStrike&, const LegStrike&) = default;
  };

  // Alternatives in the order of their "axis" spellings.
  using Variant = std::variant<EntryDte, EntryTime, ProfitTargetPct, StopLossPct, ExitTime,
                               ExitAtDte, MaxDaysInTrade, Contracts, PercentOfCapital, LegStrike>;
  Variant variant;

  friend bool operator==(const SweepAxis&, const SweepAxis&) = default;
};

struct SweepSpec {
  StrategySpec base;
  std::vector<SweepAxis> axes;  // the first axis varies slowest
  friend bool operator==(const SweepSpec&, const SweepSpec&) = default;
};

// One grid point: per axis the index of the value used, and the run's statistics.
struct SweepRun {
  std::vector<std::uint64_t> indices;
  BacktestStats stats;
  friend bool operator==(const SweepRun&, const SweepRun&) = default;
};

struct SweepResult {
  std::vector<std::string> axis_labels;
  std::vector<std::vector<std::string>> axis_values;
  std::vector<SweepRun> runs;  // grid order, the last axis fastest
  friend bool operator==(const SweepResult&, const SweepResult&) = default;
};

// Why a sweep cannot run. `label` is the empty axis's label; `number` is the offending leg for
// leg_out_of_range and the partial product for too_many_combinations; `backtest` is the failed
// grid point's error.
struct SweepError {
  enum class Kind : std::uint8_t { empty_axis, leg_out_of_range, too_many_combinations, backtest };
  Kind kind = Kind::empty_axis;
  std::string label;
  std::uint64_t number = 0;
  BacktestError backtest;
  friend bool operator==(const SweepError&, const SweepError&) = default;
};

}  // namespace kestrune
