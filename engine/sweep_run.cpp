#include "engine/sweep_run.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/parallel_points.hpp"
#include "engine/quote_deltas.hpp"
#include "engine/sweep_grid.hpp"
#include "engine/sweep_text.hpp"

namespace kestrune {
namespace {

SweepError backtest_failure(BacktestError error) {
  SweepError failure;
  failure.kind = SweepError::Kind::backtest;
  failure.backtest = std::move(error);
  return failure;
}

// Every refusal of a back-test but no_data depends on the strategy alone, and the check for
// no_data comes last, so a run over no snapshots answers a point's own refusal or no_data.
// Checking the points in index order before the parallel phase makes the reported failure that
// of the lowest failing point, whatever the thread timing.
std::optional<BacktestError> first_refused_point(const SweepSpec& spec,
                                                 const BacktestConfig& config,
                                                 std::span<const ChainSnapshot> snapshots,
                                                 std::uint64_t points) {
  for (std::uint64_t point = 0; point < points; ++point) {
    const std::vector<std::uint64_t> indices = sweep_point_indices(spec.axes, point);
    auto checked = run_backtest(sweep_point_strategy(spec, indices), config, {});
    if (!checked && (checked.error().kind != BacktestError::Kind::no_data || snapshots.empty())) {
      return std::move(checked.error());
    }
  }
  return std::nullopt;
}

SweepResult empty_result(const SweepSpec& spec) {
  SweepResult result;
  result.axis_labels.reserve(spec.axes.size());
  result.axis_values.reserve(spec.axes.size());
  for (const SweepAxis& axis : spec.axes) {
    result.axis_labels.push_back(sweep_axis_label(axis, spec.base.legs));
    result.axis_values.push_back(sweep_value_texts(axis));
  }
  return result;
}

}  // namespace

std::expected<SweepResult, SweepError> run_sweep(const SweepSpec& spec,
                                                 const BacktestConfig& config,
                                                 std::span<const ChainSnapshot> snapshots,
                                                 std::size_t max_workers) {
  const auto points = check_sweep_grid(spec);
  if (!points) return std::unexpected(points.error());
  if (auto refused = first_refused_point(spec, config, snapshots, *points)) {
    return std::unexpected(backtest_failure(std::move(*refused)));
  }

  const QuoteDeltas deltas(snapshots);
  std::vector<SweepRun> runs(*points);
  std::mutex failure_mutex;
  std::optional<BacktestError> failure;
  parallel_points(*points, max_workers, [&](std::uint64_t point) {
    std::vector<std::uint64_t> indices = sweep_point_indices(spec.axes, point);
    auto run = run_backtest(sweep_point_strategy(spec, indices), config, snapshots, &deltas);
    if (!run) {
      const std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::move(run.error());
      return false;
    }
    runs[point] = SweepRun{std::move(indices), run->stats};
    return true;
  });
  if (failure) return std::unexpected(backtest_failure(std::move(*failure)));

  SweepResult result = empty_result(spec);
  result.runs = std::move(runs);
  return result;
}

}  // namespace kestrune
