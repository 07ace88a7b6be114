#pragma once
// Opening a position: leg choice, fills, commissions, margin, and the entry attempt of a bar.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "engine/chain.hpp"
#include "engine/margin.hpp"
#include "engine/position.hpp"
#include "engine/quote_deltas.hpp"
#include "engine/strategy.hpp"

namespace kestrune {

// The position for `contracts` contracts at `snapshot`, or none when any leg cannot be built.
// The config's settlement is not read. `deltas`, when given, holds the snapshot's list.
std::optional<OpenPosition> open_position(const StrategySpec& spec, const BacktestConfig& config,
                                          const ChainSnapshot& snapshot, std::uint32_t contracts,
                                          const QuoteDeltas* deltas = nullptr);

// One chosen quote per leg of `spec` at `snapshot`, or none when a leg cannot be built there.
// The choice reads only the legs and the entry DTE, and not the number of contracts.
std::optional<std::vector<const OptionQuote*>> entry_quotes(const StrategySpec& spec,
                                                            const ChainSnapshot& snapshot,
                                                            const QuoteDeltas* deltas = nullptr);

// The position on the chosen quotes for `contracts` contracts, or none when a leg's quantity is
// 0 or does not fit in 32 bits.
std::optional<OpenPosition> build_position(const StrategySpec& spec, const BacktestConfig& config,
                                           const ChainSnapshot& snapshot,
                                           std::span<const OptionQuote* const> quotes,
                                           std::uint32_t contracts);

enum class EntryOutcome : std::uint8_t { opened, not_opened, refused_for_capital };

// The sizing and the checks of an entry attempt once the legs are chosen. `build(contracts)`
// gives the position for that many contracts, or null when it cannot be built; the answer names
// the position opened, or null.
struct EntryChoice {
  EntryOutcome outcome = EntryOutcome::not_opened;
  const OpenPosition* position = nullptr;
};
EntryChoice size_and_check_entry(
    const StrategySpec& spec, double closed_equity, double margin_in_use,
    const std::function<const OpenPosition*(std::uint32_t contracts)>& build);

// `position` is present exactly when the outcome is opened.
struct EntryAttempt {
  EntryOutcome outcome = EntryOutcome::not_opened;
  std::optional<OpenPosition> position;
};

// One entry attempt at `snapshot` against the account's closed-trade equity and the margin of
// the positions already open.
EntryAttempt attempt_entry(const StrategySpec& spec, const BacktestConfig& config,
                           const ChainSnapshot& snapshot, double closed_equity,
                           double margin_in_use, const QuoteDeltas* deltas = nullptr);

}  // namespace kestrune
