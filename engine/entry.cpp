#include "engine/entry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/delta_choice.hpp"
#include "engine/fill.hpp"
#include "engine/margin.hpp"
#include "engine/pricing.hpp"
#include "engine/quote_deltas.hpp"
#include "engine/quote_lookup.hpp"
#include "engine/saturating.hpp"

namespace kestrune {
namespace {

constexpr std::uint64_t kMaxContracts = std::numeric_limits<std::uint32_t>::max();

// The expiry listed on or after the bar's day nearest to day + dte; ties go to the first met.
std::optional<std::int32_t> choose_expiry(const ChainSnapshot& snapshot, std::uint32_t dte) {
  // 64 bits: dte may be up to 2^32 - 1.
  const std::int64_t target = std::int64_t{snapshot.day} + dte;
  const std::int64_t tolerance = std::max<std::int64_t>(3, dte / 4);
  std::optional<std::int32_t> chosen;
  std::int64_t chosen_distance = 0;
  for (const OptionQuote& quote : snapshot.quotes) {
    if (quote.expiry < snapshot.day) continue;
    const std::int64_t distance = std::abs(std::int64_t{quote.expiry} - target);
    if (!chosen || distance < chosen_distance) {
      chosen = quote.expiry;
      chosen_distance = distance;
    }
  }
  if (!chosen || chosen_distance > tolerance) return std::nullopt;
  return chosen;
}

// The time to an expiry that choosing by delta uses: 0 at or after 16:00 of the expiry day, when
// no leg is chosen by delta.
double delta_years(std::int32_t expiry, const ChainSnapshot& snapshot) {
  return std::fmax(time_to_expiry(expiry, snapshot.day, snapshot.minute), 0.0);
}

// How far a candidate lies from what the selector asks for; none passes the candidate over.
std::optional<double> strike_distance(const LegSpec& leg, const OptionQuote& quote,
                                      const ChainSnapshot& snapshot, double years_to_expiry,
                                      const QuoteDeltas* deltas) {
  const double v = leg.strike.value;
  switch (leg.strike.mode) {
    case StrikeMode::absolute:
      return std::fabs(quote.strike - v);
    case StrikeMode::offset_pct:
      return std::fabs(quote.strike - (v / 100.0 + 1.0) * snapshot.spot);
    case StrikeMode::delta: {
      // Only a memo's choice comes here. Candidates have the leg's right, so the quote's delta
      // is the leg's.
      const std::optional<double> delta = deltas->delta(snapshot, quote, years_to_expiry);
      if (!delta) return std::nullopt;
      return std::fabs(std::fabs(*delta) - std::fabs(v));
    }
  }
  return std::nullopt;
}

std::vector<const OptionQuote*> delta_candidates(const ChainSnapshot& snapshot, std::int32_t expiry,
                                                 OptionType right) {
  std::vector<const OptionQuote*> candidates;
  for (const OptionQuote& quote : snapshot.quotes) {
    if (quote.expiry == expiry && quote.right == right) candidates.push_back(&quote);
  }
  return candidates;
}

// The quote a leg is opened on, or none when the leg cannot be built at this bar.
const OptionQuote* choose_quote(const StrategySpec& spec, const LegSpec& leg,
                                const ChainSnapshot& snapshot, const QuoteDeltas* deltas) {
  const std::optional<std::int32_t> expiry =
      choose_expiry(snapshot, leg.dte_override.value_or(spec.entry.dte));
  if (!expiry) return nullptr;
  double years_to_expiry = 0;
  if (leg.strike.mode == StrikeMode::delta) {
    years_to_expiry = delta_years(*expiry, snapshot);
    if (years_to_expiry == 0) return nullptr;
    // A memo shares every candidate's solve between runs; a run alone solves only contenders.
    if (deltas == nullptr) {
      return choose_by_delta(delta_candidates(snapshot, *expiry, leg.option_type), snapshot,
                             years_to_expiry, leg.strike.value);
    }
    deltas->solve_group(snapshot, *expiry, leg.option_type, years_to_expiry);
  }
  const OptionQuote* chosen = nullptr;
  double chosen_distance = 0;
  for (const OptionQuote& quote : snapshot.quotes) {
    if (quote.expiry != *expiry || quote.right != leg.option_type) continue;
    const std::optional<double> distance =
        strike_distance(leg, quote, snapshot, years_to_expiry, deltas);
    if (!distance) continue;
    if (chosen == nullptr || *distance < chosen_distance) {
      chosen = &quote;
      chosen_distance = *distance;
    }
  }
  return chosen;
}

bool meets_dte_exit_at_once(const ExitSpec& exit, const OpenPosition& position) {
  if (!exit.at_dte || position.legs.empty()) return false;
  std::int32_t earliest = position.legs.front().expiry;
  for (const PositionLeg& leg : position.legs) earliest = std::min(earliest, leg.expiry);
  return std::int64_t{earliest} - position.entry_day <= std::int64_t{*exit.at_dte};
}

}  // namespace

// One chosen quote per leg. The choices do not depend on the number of contracts, so percent
// sizing makes them once for the trial and the real position.
std::optional<std::vector<const OptionQuote*>> entry_quotes(const StrategySpec& spec,
                                                            const ChainSnapshot& snapshot,
                                                            const QuoteDeltas* deltas) {
  std::vector<const OptionQuote*> quotes;
  quotes.reserve(spec.legs.size());
  for (const LegSpec& leg : spec.legs) {
    const OptionQuote* quote = choose_quote(spec, leg, snapshot, deltas);
    if (quote == nullptr) return std::nullopt;
    quotes.push_back(quote);
  }
  return quotes;
}

std::optional<OpenPosition> build_position(const StrategySpec& spec, const BacktestConfig& config,
                                           const ChainSnapshot& snapshot,
                                           std::span<const OptionQuote* const> quotes,
                                           std::uint32_t contracts) {
  OpenPosition position;
  position.legs.reserve(spec.legs.size());
  std::uint64_t total_contracts = 0;
  for (std::size_t i = 0; i < spec.legs.size(); ++i) {
    const LegSpec& leg = spec.legs[i];
    const OptionQuote& quote = *quotes[i];
    const std::uint64_t quantity = std::uint64_t{contracts} * leg.quantity;
    if (quantity == 0 || quantity > kMaxContracts) return std::nullopt;
    // The count must fit the 32 bits the rest of the run keeps it in.
    total_contracts += quantity;
    if (total_contracts > kMaxContracts) return std::nullopt;
    const double fill = fill_price(quote, leg.side, config.slippage);
    position.legs.push_back({quote.strike, fill, static_cast<std::uint32_t>(quantity), quote.expiry,
                             leg.option_type, leg.side});
    position.entry_value +=
        side_sign(leg.side) * static_cast<double>(quantity) * config.contract_multiplier * fill;
  }
  position.entry_commissions =
      static_cast<double>(total_contracts) * config.commission_per_contract;
  position.margin = position_margin(position.legs, position.entry_value, snapshot.spot,
                                    config.contract_multiplier, config.margin_model);
  position.quote_hints.assign(position.legs.size(), 0);
  position.entry_day = snapshot.day;
  position.entry_minute = snapshot.minute;
  return position;
}

std::optional<OpenPosition> open_position(const StrategySpec& spec, const BacktestConfig& config,
                                          const ChainSnapshot& snapshot, std::uint32_t contracts,
                                          const QuoteDeltas* deltas) {
  const auto quotes = entry_quotes(spec, snapshot, deltas);
  if (!quotes) return std::nullopt;
  return build_position(spec, config, snapshot, *quotes, contracts);
}

// Percent-of-capital sizing buys as many contracts as the budget pays for at the one-contract
// margin.
EntryChoice size_and_check_entry(
    const StrategySpec& spec, double closed_equity, double margin_in_use,
    const std::function<const OpenPosition*(std::uint32_t contracts)>& build) {
  const double free_capital = closed_equity - margin_in_use;
  std::uint32_t contracts = spec.sizing.contracts;
  if (spec.sizing.mode == SizingMode::percent_of_capital) {
    const OpenPosition* trial = build(1);
    if (trial == nullptr) return {EntryOutcome::not_opened};
    if (trial->margin <= 0) return {EntryOutcome::refused_for_capital};
    const double budget = spec.sizing.percent * closed_equity / 100.0;
    const double affordable = std::floor(std::fmin(budget, free_capital) / trial->margin);
    if (affordable < 1) return {EntryOutcome::refused_for_capital};
    // A NaN count saturates to 0 contracts, and so to a position that cannot be built.
    contracts = saturating_u32(affordable);
  }
  const OpenPosition* position = build(contracts);
  if (position == nullptr) return {EntryOutcome::not_opened};
  if (meets_dte_exit_at_once(spec.exit, *position)) return {EntryOutcome::not_opened};
  if (position->margin > free_capital) return {EntryOutcome::refused_for_capital};
  return {EntryOutcome::opened, position};
}

EntryAttempt attempt_entry(const StrategySpec& spec, const BacktestConfig& config,
                           const ChainSnapshot& snapshot, double closed_equity,
                           double margin_in_use, const QuoteDeltas* deltas) {
  const auto quotes = entry_quotes(spec, snapshot, deltas);
  if (!quotes) return {EntryOutcome::not_opened, std::nullopt};
  // The trial of percent sizing and the real position, each built at most once.
  std::optional<OpenPosition> built[2];
  std::size_t builds = 0;
  const auto build = [&](std::uint32_t contracts) -> const OpenPosition* {
    std::optional<OpenPosition>& slot = built[builds++];
    slot = build_position(spec, config, snapshot, *quotes, contracts);
    return slot ? &*slot : nullptr;
  };
  const EntryChoice choice = size_and_check_entry(spec, closed_equity, margin_in_use, build);
  if (choice.outcome != EntryOutcome::opened) return {choice.outcome, std::nullopt};
  return {EntryOutcome::opened, std::move(*built[builds - 1])};
}

}  // namespace kestrune
