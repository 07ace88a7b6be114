/*
 * Decides, bar by bar, whether an open position closes, and turns the close into a trade.
 * decide_exit marks the legs with mark_at_bar, judges the mark with judge_exit, and then either
 * stores the bar as the position's last mark or builds the exit. A stop or target crossing is
 * placed to the second by straight-line blending from the last mark of the same day. The
 * end-of-data path marks at the last snapshot, and close_position turns any exit into a Trade.
 */
#include "engine/exits.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/pricing.hpp"

namespace kestrune {
namespace {

// Counts only the mark's live contracts.
double exit_commissions(const MarkResult& mark, const BacktestConfig& config) {
  return static_cast<double>(mark.live_contracts) * config.commission_per_contract;
}

// Only the outcome is set; the other fields keep their defaults.
ExitVerdict staying(ExitOutcome outcome) {
  ExitVerdict verdict;
  verdict.outcome = outcome;
  return verdict;
}

// A close at the bar's full value, with no moment inside the bar and a blend fraction of 0.
ExitVerdict at_bar(const BarMark& mark, ExitReason reason, const BacktestConfig& config) {
  return {ExitOutcome::closes, reason, mark.value, exit_commissions(mark.mark, config),
          std::nullopt,        0};
}

ExitDecision closes(PositionExit exit) {
  return {ExitOutcome::closes, std::move(exit)};
}

// Every leg at its intrinsic value, expired or not; a settled position pays no exit commission.
MarkResult settle_every_leg(std::span<const PositionLeg> legs, const BarContext& bar) {
  MarkResult settled;
  settled.prices.reserve(legs.size());
  for (const PositionLeg& leg : legs) settled.prices.push_back(settlement_price(leg, bar));
  return settled;
}

// f of 0 gives `from`, and 1 gives `to`. A leg beyond the shorter span is dropped.
std::vector<double> interpolate(std::span<const double> from, std::span<const double> to,
                                double f) {
  const std::size_t count = std::min(from.size(), to.size());
  std::vector<double> prices;
  prices.reserve(count);
  for (std::size_t i = 0; i < count; ++i) prices.push_back(from[i] + (to[i] - from[i]) * f);
  return prices;
}

// Legs must not be empty, since front() is read. The 64-bit result keeps the subtraction from the
// day from overflowing.
std::int64_t earliest_expiry(std::span<const PositionLeg> legs) {
  std::int64_t earliest = legs.front().expiry;
  for (const PositionLeg& leg : legs) earliest = std::min<std::int64_t>(earliest, leg.expiry);
  return earliest;
}

// Days to expiry, days held and time of day: the reason that closes at this bar, if any.
std::optional<ExitReason> calendar_rule(const OpenPosition& position, const ExitRules& rules,
                                        const ChainSnapshot& snapshot) {
  const std::int64_t day = snapshot.day;
  // Expiry on day 100 at day 95 with at_dte 5: 5 <= 5, so the position closes. This check runs
  // first, so it wins when several rules meet.
  if (rules.spec.at_dte && !position.legs.empty() &&
      earliest_expiry(position.legs) - day <= std::int64_t{*rules.spec.at_dte}) {
    return ExitReason::dte;
  }
  // Entered on day 10, now day 13, max 3: 3 >= 3 closes.
  if (rules.spec.max_days_in_trade &&
      day - position.entry_day >= std::int64_t{*rules.spec.max_days_in_trade}) {
    return ExitReason::max_days;
  }
  if (rules.exit_minute && snapshot.minute >= *rules.exit_minute) return ExitReason::time_of_day;
  return std::nullopt;
}

}  // namespace

BarMark mark_at_bar(std::span<const PositionLeg> legs, std::span<std::size_t> quote_hints,
                    const BacktestConfig& config, const BarContext& bar) {
  BarMark bar_mark;
  // Read before marking, so a position that cannot be quoted can still settle.
  bar_mark.must_expire = position_must_expire(legs, config.settlement, bar);
  std::optional<MarkResult> mark =
      mark_position(legs, quote_hints, config.slippage, config.settlement, bar);
  if (mark) {
    bar_mark.quoted = true;
    bar_mark.mark = std::move(*mark);
  } else if (bar_mark.must_expire) {
    // No quote, but the position must expire, so every leg is settled.
    bar_mark.mark = settle_every_leg(legs, bar);
  } else {
    // Neither quoted nor expiring: the value stays at its default, and judge_exit leaves the
    // position alone.
    return bar_mark;
  }
  bar_mark.value = legs_value(legs, bar_mark.mark.prices, config.contract_multiplier);
  return bar_mark;
}

namespace {

// A stop or target crossed at this bar, placed inside it from the last mark of the same day.
ExitVerdict refine_verdict(const std::optional<LastMark>& last_mark, double bar_value,
                           double commissions, double threshold, ExitReason reason,
                           const BarContext& bar) {
  const std::int32_t day = bar.snapshot.day;
  const std::uint16_t minute = bar.snapshot.minute;
  const ExitVerdict at_the_bar{ExitOutcome::closes, reason,       bar_value,
                               commissions,         std::nullopt, 0};
  // Without a mark earlier on the same day there is nothing to blend from, so the close stays at
  // the bar.
  if (!last_mark || last_mark->day != day || last_mark->minute >= minute) return at_the_bar;
  const bool stop = reason == ExitReason::stop_loss;
  const auto crosses = [&](double v) { return stop ? v <= threshold : v >= threshold; };
  const double from = last_mark->value;
  // Last mark at minute 600 and this bar at 602 give 120 seconds.
  const std::uint32_t seconds = (std::uint32_t{minute} - last_mark->minute) * 60;
  const double n = seconds;
  // The first second whose blended value crosses wins. Each step advances f by 1/n.
  for (std::uint32_t k = 0; k < seconds; ++k) {
    const double f = k / n;
    const double value = from + (bar_value - from) * f;
    if (!crosses(value)) continue;
    // k = 75 from minute 600 gives minute 601, second 15.
    const ExitMoment at{day, static_cast<std::uint16_t>(last_mark->minute + k / 60),
                        static_cast<std::uint16_t>(k % 60)};
    return {ExitOutcome::closes, reason, value, commissions, at, f};
  }
  // f is 1 here, so the value is the bar's own. It is stamped at the bar's minute, second 0.
  const double f = n / n;
  const double value = from + (bar_value - from) * f;
  if (crosses(value)) {
    return {ExitOutcome::closes, reason, value, commissions, ExitMoment{day, minute, 0}, f};
  }
  return at_the_bar;
}

// The exit a verdict describes, its prices interpolated from the last mark when it was placed
// inside the bar.
PositionExit exit_of(const ExitVerdict& verdict, MarkResult mark,
                     const std::optional<LastMark>& last_mark) {
  // exit_at is set only by refine_verdict after it has found a same-day last mark, so last_mark is
  // present here. The leg prices use the same f as the value.
  std::vector<double> prices = verdict.exit_at
                                   ? interpolate(last_mark->prices, mark.prices, verdict.f)
                                   : std::move(mark.prices);
  return PositionExit{std::move(prices), verdict.exit_at, verdict.exit_value,
                      verdict.exit_commissions, verdict.reason};
}

}  // namespace

ExitVerdict judge_exit(const BarMark& mark, const OpenPosition& position, const ExitRules& rules,
                       const BacktestConfig& config, const BarContext& bar) {
  // Order matters: expiry comes before any stop or target, and a stop before a target.
  if (!mark.quoted && !mark.must_expire) return staying(ExitOutcome::left_alone);
  if (mark.must_expire) return at_bar(mark, ExitReason::expiry, config);

  const double v0 = position.entry_value;
  const double value = mark.value;
  // Thresholds scale with |v0|, so a zero or NaN entry value turns both checks off.
  if (!std::isnan(v0) && v0 != 0) {
    if (const auto& pct = rules.spec.stop_loss_pct) {
      // For a credit entry v0 = -200 and a 50% stop, the threshold is -200 - 100 = -300. A value
      // of -350 stops out.
      const double threshold = v0 - std::fabs(v0) * (*pct / 100);
      if (value <= threshold) {
        return refine_verdict(position.last_mark, value, exit_commissions(mark.mark, config),
                              threshold, ExitReason::stop_loss, bar);
      }
    }
    if (const auto& pct = rules.spec.profit_target_pct) {
      // For v0 = -200 and a 50% target, the threshold is -100. A value of -80 takes profit.
      const double threshold = v0 + std::fabs(v0) * (*pct / 100);
      if (value >= threshold) {
        return refine_verdict(position.last_mark, value, exit_commissions(mark.mark, config),
                              threshold, ExitReason::profit_target, bar);
      }
    }
  }
  // Calendar rules close at the bar's own value, and only when no price rule fired.
  if (const auto reason = calendar_rule(position, rules, bar.snapshot)) {
    return at_bar(mark, *reason, config);
  }
  return staying(ExitOutcome::stays_open);
}

double trade_pnl(const OpenPosition& position, double exit_value, double exit_commissions) {
  const double commissions = position.entry_commissions + exit_commissions;
  // Entry -200, exit -100 and commissions of 4 give a pnl of 96.
  return exit_value - position.entry_value - commissions;
}

ExitDecision decide_exit(OpenPosition& position, const ExitRules& rules,
                         const BacktestConfig& config, const BarContext& bar) {
  // The quote hints are passed mutably, so mark_position may update them.
  BarMark mark = mark_at_bar(position.legs, position.quote_hints, config, bar);
  const ExitVerdict verdict = judge_exit(mark, position, rules, config, bar);
  switch (verdict.outcome) {
    case ExitOutcome::left_alone:
      // last_mark is not updated, so a later blend still starts from the last quoted bar.
      return {ExitOutcome::left_alone, std::nullopt};
    case ExitOutcome::stays_open:
      // The bar's prices are moved into last_mark; the next bar's stop or target blends from them.
      position.last_mark =
          LastMark{std::move(mark.mark.prices), bar.snapshot.day, bar.snapshot.minute, mark.value};
      return {ExitOutcome::stays_open, std::nullopt};
    case ExitOutcome::closes:
      break;
  }
  return closes(exit_of(verdict, std::move(mark.mark), position.last_mark));
}

PositionExit refine_exit(const std::optional<LastMark>& last_mark, MarkResult bar_mark,
                         double bar_value, double threshold, ExitReason reason,
                         const BacktestConfig& config, const BarContext& bar) {
  // For callers that have decided a crossing themselves; placed inside the bar the same way.
  const ExitVerdict verdict = refine_verdict(
      last_mark, bar_value, exit_commissions(bar_mark, config), threshold, reason, bar);
  return exit_of(verdict, std::move(bar_mark), last_mark);
}

EndOfDataMark end_of_data_mark(OpenPosition& position, const BacktestConfig& config,
                               const ChainSnapshot& last, double settle_spot) {
  const BarContext bar{last, false, 0, settle_spot};
  std::optional<MarkResult> mark =
      mark_position(position.legs, position.quote_hints, config.slippage, config.settlement, bar);
  // Without a quote, each leg is priced at intrinsic value on the last snapshot's spot, not
  // settle_spot.
  if (!mark) {
    mark.emplace();
    mark->prices.reserve(position.legs.size());
    for (const PositionLeg& leg : position.legs) {
      mark->prices.push_back(intrinsic_value(leg.option_type, last.spot, leg.strike));
    }
  }
  const double value = legs_value(position.legs, mark->prices, config.contract_multiplier);
  // The commission comes from the mark's live contracts, including on the intrinsic fallback.
  const double commissions = exit_commissions(*mark, config);
  return {std::move(*mark), value, commissions};
}

PositionExit end_of_data_exit(OpenPosition& position, const BacktestConfig& config,
                              const ChainSnapshot& last, double settle_spot) {
  EndOfDataMark end = end_of_data_mark(position, config, last, settle_spot);
  // An end-of-data exit is never placed inside a bar.
  return PositionExit{std::move(end.mark.prices), std::nullopt, end.value, end.exit_commissions,
                      ExitReason::end_of_data};
}

Trade close_position(OpenPosition position, std::int32_t day, std::uint16_t minute,
                     PositionExit exit) {
  Trade trade;
  // Only legs that have both a position leg and an exit price are recorded.
  const std::size_t count = std::min(position.legs.size(), exit.exit_prices.size());
  trade.legs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const PositionLeg& leg = position.legs[i];
    trade.legs.push_back(TradeLeg{leg.option_type, leg.side, leg.quantity, leg.strike, leg.expiry,
                                  leg.entry_price, exit.exit_prices[i]});
  }
  trade.entry_time = Timestamp{position.entry_day, position.entry_minute};
  // An exit placed inside a bar keeps its own minute and second. Otherwise the caller's day and
  // minute are used and exit_second is left unset.
  if (exit.exit_at) {
    trade.exit_time = Timestamp{exit.exit_at->day, exit.exit_at->minute};
    trade.exit_second = exit.exit_at->second;
  } else {
    trade.exit_time = Timestamp{day, minute};
  }
  trade.reason = exit.reason;
  trade.entry_value = position.entry_value;
  trade.exit_value = exit.exit_value;
  trade.commissions = position.entry_commissions + exit.exit_commissions;
  // The pnl and the recorded commissions both count entry and exit commissions.
  trade.pnl = trade_pnl(position, exit.exit_value, exit.exit_commissions);
  trade.margin = position.margin;
  return trade;
}

}  // namespace kestrune
