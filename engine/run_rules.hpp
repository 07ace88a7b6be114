#pragma once
// What every back-test decides the same way, alone or walked together with others: the checks
// before it runs, and whether a bar may open a position.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "engine/chain.hpp"
#include "engine/result.hpp"
#include "engine/strategy.hpp"

namespace kestrune {

// The strategy's entry and exit times of day, read once.
struct RunMinutes {
  std::uint16_t entry = 0;
  std::optional<std::uint16_t> exit;
};

// The up-front checks in their order; the first that fails is the answer.
std::expected<RunMinutes, BacktestError> check_backtest(const StrategySpec& spec,
                                                        std::size_t snapshot_count);

// Time of day, days to expiry and days held: the closes that keep an on-exit strategy from
// opening again at the same bar.
bool is_rule_exit(ExitReason reason);

// What a run knows at a bar, after its exits, when it asks whether the bar may open a position.
struct EntryState {
  std::size_t open_positions = 0;
  std::optional<std::int32_t> last_entry_day;
  bool rule_exit_this_bar = false;
};

bool entry_eligible(const StrategySpec& spec, const RunMinutes& minutes,
                    const ChainSnapshot& snapshot, const EntryState& state);

}  // namespace kestrune
