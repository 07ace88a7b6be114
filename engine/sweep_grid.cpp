/*
 * Turns a sweep specification into its grid of strategies. check_sweep_grid rejects empty axes and
 * out-of-range legs, and counts the points up to the cap. sweep_point_indices maps a point number
 * to one value index per axis. sweep_point_strategy then copies the base and writes each chosen
 * value in through the ApplyValue visitor. The check has to come first, because the other two
 * index axis values and legs without bounds checks and divide by each axis's value count.
 */
#include "engine/sweep_grid.hpp"

#include <limits>
#include <variant>

#include "engine/sweep_text.hpp"

namespace kestrune {
namespace {

// Builds an error that carries only a kind and a number; its label and backtest members keep their
// defaults.
SweepError sweep_count_error(SweepError::Kind kind, std::uint64_t number) {
  SweepError error;
  error.kind = kind;
  error.number = number;
  return error;
}

// Puts one axis's value into the strategy.
struct ApplyValue {
  // A reference, so each call writes straight into the caller's copy of the strategy (the local
  // copy in sweep_point_strategy).
  StrategySpec& strategy;
  std::uint64_t index;

  void operator()(const SweepAxis::EntryDte& axis) const {
    strategy.entry.dte = axis.values[index];
  }
  void operator()(const SweepAxis::EntryTime& axis) const {
    strategy.entry.time_et = axis.values[index];
  }
  void operator()(const SweepAxis::ProfitTargetPct& axis) const {
    strategy.exit.profit_target_pct = axis.values[index];
  }
  void operator()(const SweepAxis::StopLossPct& axis) const {
    strategy.exit.stop_loss_pct = axis.values[index];
  }
  void operator()(const SweepAxis::ExitTime& axis) const {
    strategy.exit.time_et = axis.values[index];
  }
  void operator()(const SweepAxis::ExitAtDte& axis) const {
    strategy.exit.at_dte = axis.values[index];
  }
  void operator()(const SweepAxis::MaxDaysInTrade& axis) const {
    strategy.exit.max_days_in_trade = axis.values[index];
  }
  void operator()(const SweepAxis::Contracts& axis) const {
    // Sizing is reset before the mode is set, so members left over from the base's other sizing
    // mode do not carry over. For example, a percent_of_capital base swept over contracts ends
    // with its percent member back at the default.
    strategy.sizing = Sizing{};
    strategy.sizing.mode = SizingMode::contracts;
    strategy.sizing.contracts = axis.values[index];
  }
  void operator()(const SweepAxis::PercentOfCapital& axis) const {
    strategy.sizing = Sizing{};
    strategy.sizing.mode = SizingMode::percent_of_capital;
    strategy.sizing.percent = axis.values[index];
  }
  void operator()(const SweepAxis::LegStrike& axis) const {
    // Only the selector's value is replaced and its mode stays as in the base; axis.leg must
    // already be below the leg count, which check_sweep_grid enforces.
    strategy.legs[axis.leg].strike.value = axis.values[index];
  }
};

}  // namespace

std::size_t sweep_axis_value_count(const SweepAxis& axis) {
  // Every alternative has a member named values, so one generic lambda serves all ten.
  return std::visit([](const auto& variant) { return variant.values.size(); }, axis.variant);
}

std::uint64_t sweep_combination_product(std::uint64_t product, std::uint64_t count) {
  std::uint64_t result = 0;
  // The builtin stores the wrapped product and reports the overflow. Saturating instead keeps the
  // later comparison with max_sweep_runs from passing on a wrapped, small value.
  if (__builtin_mul_overflow(product, count, &result)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return result;
}

std::expected<std::uint64_t, SweepError> check_sweep_grid(const SweepSpec& spec) {
  // Starts at 1, so an empty list of axes gives one grid point: the base strategy alone.
  std::uint64_t product = 1;
  for (const SweepAxis& axis : spec.axes) {
    const std::size_t count = sweep_axis_value_count(axis);
    if (count == 0) {
      SweepError error;
      error.kind = SweepError::Kind::empty_axis;
      error.label = sweep_axis_label(axis, spec.base.legs);
      return std::unexpected(std::move(error));
    }
    // Only leg-strike axes name a leg, and that index must be below the base's number of legs.
    if (const auto* leg_strike = std::get_if<SweepAxis::LegStrike>(&axis.variant);
        leg_strike != nullptr && leg_strike->leg >= spec.base.legs.size()) {
      return std::unexpected(
          sweep_count_error(SweepError::Kind::leg_out_of_range, leg_strike->leg));
    }
    product = sweep_combination_product(product, count);
    // Tested after each axis, so the error comes as soon as the running product passes the cap.
    // For example, counts 200 and 60 give 200, then 12000 > 10000, and the error carries 12000.
    if (product > max_sweep_runs) {
      return std::unexpected(sweep_count_error(SweepError::Kind::too_many_combinations, product));
    }
  }
  return product;
}

std::vector<std::uint64_t> sweep_point_indices(std::span<const SweepAxis> axes,
                                               std::uint64_t point) {
  std::vector<std::uint64_t> indices(axes.size());
  // Walks from the last axis down, so that axis takes the lowest digit. For example, counts {3, 4}
  // and point 7: last axis 7 % 4 = 3, point becomes 1, first axis 1 % 3 = 1, giving {1, 3}.
  for (std::size_t axis = axes.size(); axis-- > 0;) {
    const std::uint64_t count = sweep_axis_value_count(axes[axis]);
    indices[axis] = point % count;
    point /= count;
  }
  return indices;
}

StrategySpec sweep_point_strategy(const SweepSpec& spec, std::span<const std::uint64_t> indices) {
  StrategySpec strategy = spec.base;
  // Values go in axis order, so when two axes set the same rule, the later axis's value remains.
  for (std::size_t axis = 0; axis < spec.axes.size(); ++axis) {
    std::visit(ApplyValue{strategy, indices[axis]}, spec.axes[axis].variant);
  }
  return strategy;
}

}  // namespace kestrune
