#include "engine/exits.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/pricing.hpp"

namespace kestrune {
namespace {

PositionExit exit_at_bar(MarkResult mark, double value, ExitReason reason,
                         const BacktestConfig& config) {
  const double commissions =
      static_cast<double>(mark.live_contracts) * config.commission_per_contract;
  return PositionExit{std::move(mark.prices), std::nullopt, value, commissions, reason};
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

std::vector<double> interpolate(std::span<const double> from, std::span<const double> to,
                                double f) {
  const std::size_t count = std::min(from.size(), to.size());
  std::vector<double> prices;
  prices.reserve(count);
  for (std::size_t i = 0; i < count; ++i) prices.push_back(from[i] + (to[i] - from[i]) * f);
  return prices;
}

std::int64_t earliest_expiry(std::span<const PositionLeg> legs) {
  std::int64_t earliest = legs.front().expiry;
  for (const PositionLeg& leg : legs) earliest = std::min<std::int64_t>(earliest, leg.expiry);
  return earliest;
}

// Days to expiry, days held and time of day: the reason that closes at this bar, if any.
std::optional<ExitReason> calendar_rule(const OpenPosition& position, const ExitRules& rules,
                                        const ChainSnapshot& snapshot) {
  const std::int64_t day = snapshot.day;
  if (rules.spec.at_dte && !position.legs.empty() &&
      earliest_expiry(position.legs) - day <= std::int64_t{*rules.spec.at_dte}) {
    return ExitReason::dte;
  }
  if (rules.spec.max_days_in_trade &&
      day - position.entry_day >= std::int64_t{*rules.spec.max_days_in_trade}) {
    return ExitReason::max_days;
  }
  if (rules.exit_minute && snapshot.minute >= *rules.exit_minute) return ExitReason::time_of_day;
  return std::nullopt;
}

}  // namespace

ExitDecision decide_exit(OpenPosition& position, const ExitRules& rules,
                         const BacktestConfig& config, const BarContext& bar) {
  const bool must_expire = position_must_expire(position.legs, config.settlement, bar);
  std::optional<MarkResult> mark =
      mark_position(position.legs, position.quote_hints, config.slippage, config.settlement, bar);
  if (!mark) {
    if (!must_expire) return {ExitOutcome::left_alone, std::nullopt};
    MarkResult settled = settle_every_leg(position.legs, bar);
    const double value = legs_value(position.legs, settled.prices, config.contract_multiplier);
    return closes(exit_at_bar(std::move(settled), value, ExitReason::expiry, config));
  }
  const double value = legs_value(position.legs, mark->prices, config.contract_multiplier);
  if (must_expire) return closes(exit_at_bar(std::move(*mark), value, ExitReason::expiry, config));

  const double v0 = position.entry_value;
  if (!std::isnan(v0) && v0 != 0) {
    if (const auto& pct = rules.spec.stop_loss_pct) {
      const double threshold = v0 - std::fabs(v0) * (*pct / 100);
      if (value <= threshold) {
        return closes(refine_exit(position.last_mark, std::move(*mark), value, threshold,
                                  ExitReason::stop_loss, config, bar));
      }
    }
    if (const auto& pct = rules.spec.profit_target_pct) {
      const double threshold = v0 + std::fabs(v0) * (*pct / 100);
      if (value >= threshold) {
        return closes(refine_exit(position.last_mark, std::move(*mark), value, threshold,
                                  ExitReason::profit_target, config, bar));
      }
    }
  }
  if (const auto reason = calendar_rule(position, rules, bar.snapshot)) {
    return closes(exit_at_bar(std::move(*mark), value, *reason, config));
  }
  position.last_mark =
      LastMark{std::move(mark->prices), bar.snapshot.day, bar.snapshot.minute, value};
  return {ExitOutcome::stays_open, std::nullopt};
}

PositionExit refine_exit(const std::optional<LastMark>& last_mark, MarkResult bar_mark,
                         double bar_value, double threshold, ExitReason reason,
                         const BacktestConfig& config, const BarContext& bar) {
  const std::int32_t day = bar.snapshot.day;
  const std::uint16_t minute = bar.snapshot.minute;
  if (!last_mark || last_mark->day != day || last_mark->minute >= minute) {
    return exit_at_bar(std::move(bar_mark), bar_value, reason, config);
  }
  const bool stop = reason == ExitReason::stop_loss;
  const auto crosses = [&](double v) { return stop ? v <= threshold : v >= threshold; };
  const double commissions =
      static_cast<double>(bar_mark.live_contracts) * config.commission_per_contract;
  const double from = last_mark->value;
  const std::uint32_t seconds = (std::uint32_t{minute} - last_mark->minute) * 60;
  const double n = seconds;
  for (std::uint32_t k = 0; k < seconds; ++k) {
    const double f = k / n;
    const double value = from + (bar_value - from) * f;
    if (!crosses(value)) continue;
    const ExitMoment at{day, static_cast<std::uint16_t>(last_mark->minute + k / 60),
                        static_cast<std::uint16_t>(k % 60)};
    return PositionExit{interpolate(last_mark->prices, bar_mark.prices, f), at, value, commissions,
                        reason};
  }
  const double f = n / n;
  const double value = from + (bar_value - from) * f;
  if (crosses(value)) {
    return PositionExit{interpolate(last_mark->prices, bar_mark.prices, f),
                        ExitMoment{day, minute, 0}, value, commissions, reason};
  }
  return exit_at_bar(std::move(bar_mark), bar_value, reason, config);
}

PositionExit end_of_data_exit(OpenPosition& position, const BacktestConfig& config,
                              const ChainSnapshot& last, double settle_spot) {
  const BarContext bar{last, false, 0, settle_spot};
  std::optional<MarkResult> mark =
      mark_position(position.legs, position.quote_hints, config.slippage, config.settlement, bar);
  if (!mark) {
    mark.emplace();
    mark->prices.reserve(position.legs.size());
    for (const PositionLeg& leg : position.legs) {
      mark->prices.push_back(intrinsic_value(leg.option_type, last.spot, leg.strike));
    }
  }
  const double value = legs_value(position.legs, mark->prices, config.contract_multiplier);
  return exit_at_bar(std::move(*mark), value, ExitReason::end_of_data, config);
}

Trade close_position(OpenPosition position, std::int32_t day, std::uint16_t minute,
                     PositionExit exit) {
  Trade trade;
  const std::size_t count = std::min(position.legs.size(), exit.exit_prices.size());
  trade.legs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const PositionLeg& leg = position.legs[i];
    trade.legs.push_back(TradeLeg{leg.option_type, leg.side, leg.quantity, leg.strike, leg.expiry,
                                  leg.entry_price, exit.exit_prices[i]});
  }
  trade.entry_time = Timestamp{position.entry_day, position.entry_minute};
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
  trade.pnl = trade.exit_value - trade.entry_value - trade.commissions;
  trade.margin = position.margin;
  return trade;
}

}  // namespace kestrune
