#pragma once
// The exit rules an open position meets at each bar, in their fixed order (expiry, stop loss,
// profit target, days to expiry, days held, time of day), and the trade a closed position
// becomes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/marking.hpp"
#include "engine/position.hpp"
#include "engine/result.hpp"
#include "engine/strategy.hpp"

namespace kestrune {

// A moment inside a bar, to the second.
struct ExitMoment {
  std::int32_t day = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  friend bool operator==(const ExitMoment&, const ExitMoment&) = default;
};

struct PositionExit {
  std::vector<double> exit_prices;    // one per leg
  std::optional<ExitMoment> exit_at;  // only for a stop or target placed inside the bar
  double exit_value = 0;
  double exit_commissions = 0;
  ExitReason reason = ExitReason::end_of_data;
  friend bool operator==(const PositionExit&, const PositionExit&) = default;
};

enum class ExitOutcome : std::uint8_t { stays_open, left_alone, closes };

// `exit` is present exactly when the outcome is closes.
struct ExitDecision {
  ExitOutcome outcome = ExitOutcome::stays_open;
  std::optional<PositionExit> exit;
};

// The strategy's exit rules with the exit time of day already read as a minute.
struct ExitRules {
  const ExitSpec& spec;
  std::optional<std::uint16_t> exit_minute;
};

// A position valued at one bar before any rule is tested; the same for every run holding it.
// `mark` holds the marked prices, or every leg settled when a live leg had no quote and the
// position must expire; `value` is their value. Neither, when the position is left alone.
struct BarMark {
  bool must_expire = false;
  bool quoted = false;  // every live leg had a quote
  MarkResult mark;
  double value = 0;
};

BarMark mark_at_bar(std::span<const PositionLeg> legs, std::span<std::size_t> quote_hints,
                    const BacktestConfig& config, const BarContext& bar);

// What the rules decide on a bar's mark, without building the exit: the reason, the exit value
// and commissions, and for a stop or target placed inside the bar its moment and the share `f`
// of the way from the last mark to this one.
struct ExitVerdict {
  ExitOutcome outcome = ExitOutcome::stays_open;
  ExitReason reason = ExitReason::end_of_data;
  double exit_value = 0;
  double exit_commissions = 0;
  std::optional<ExitMoment> exit_at;
  double f = 0;
};

// `position`'s last mark is the one before this bar; nothing is changed.
ExitVerdict judge_exit(const BarMark& mark, const OpenPosition& position, const ExitRules& rules,
                       const BacktestConfig& config, const BarContext& bar);

// A trade's pnl: exit value less entry value less entry and exit commissions.
double trade_pnl(const OpenPosition& position, double exit_value, double exit_commissions);

// Marks the position (its hints follow the quotes) and tests the rules. A position that stays
// open keeps this bar's mark as its last mark; one left alone (a leg without a quote that has
// not expired) keeps its earlier mark.
ExitDecision decide_exit(OpenPosition& position, const ExitRules& rules,
                         const BacktestConfig& config, const BarContext& bar);

// Places a stop or target crossed at this bar inside it, to the second, by interpolating from
// the position's last mark of the same day; otherwise the exit is at the bar.
PositionExit refine_exit(const std::optional<LastMark>& last_mark, MarkResult bar_mark,
                         double bar_value, double threshold, ExitReason reason,
                         const BacktestConfig& config, const BarContext& bar);

// The prices and value a position still open after the last snapshot closes at.
struct EndOfDataMark {
  MarkResult mark;
  double value = 0;
  double exit_commissions = 0;
};
EndOfDataMark end_of_data_mark(OpenPosition& position, const BacktestConfig& config,
                               const ChainSnapshot& last, double settle_spot);

// Closes a position still open after the last snapshot, at that snapshot.
PositionExit end_of_data_exit(OpenPosition& position, const BacktestConfig& config,
                              const ChainSnapshot& last, double settle_spot);

// The exit time is the refined moment when there is one, else the bar's (day, minute).
Trade close_position(OpenPosition position, std::int32_t day, std::uint16_t minute,
                     PositionExit exit);

}  // namespace kestrune
