#pragma once
// Opening a position: leg choice, fills, commissions, margin, and the entry attempt of a bar.

#include <cstdint>
#include <optional>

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

// The quotes whose deltas choosing `leg` at `snapshot` solves: those of one expiry and the leg's
// right, at that expiry's time left. None when the leg is not chosen by delta there.
struct DeltaGroup {
  std::int32_t expiry = 0;
  OptionType right = OptionType::call;
  double years_to_expiry = 0;
};
std::optional<DeltaGroup> delta_group(const StrategySpec& spec, const LegSpec& leg,
                                      const ChainSnapshot& snapshot);

enum class EntryOutcome : std::uint8_t { opened, not_opened, refused_for_capital };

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
