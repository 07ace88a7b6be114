#include "engine/sweep_run.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/joint_backtests.hpp"
#include "engine/parallel_points.hpp"
#include "engine/quote_deltas.hpp"
#include "engine/sweep_grid.hpp"
#include "engine/sweep_text.hpp"

namespace kestrune {
namespace {

constexpr std::size_t kPiecesPerWorker = 8;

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

// The grid points cut into pieces that are walked together: each piece's points build the same
// positions. A group of such points is cut so that every worker gets several pieces, since the
// points of a piece share one thread.
std::vector<std::vector<std::uint64_t>> joint_chunks(std::span<const StrategySpec> strategies,
                                                     std::size_t max_workers) {
  std::vector<std::vector<std::uint64_t>> groups;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> groups_by_hash;
  for (std::uint64_t point = 0; point < strategies.size(); ++point) {
    const StrategySpec& strategy = strategies[point];
    std::vector<std::size_t>& candidates = groups_by_hash[position_shape_hash(strategy)];
    const auto same = std::ranges::find_if(candidates, [&](std::size_t group) {
      return builds_same_positions(strategies[groups[group].front()], strategy);
    });
    if (same != candidates.end()) {
      groups[*same].push_back(point);
    } else {
      candidates.push_back(groups.size());
      groups.push_back({point});
    }
  }
  const std::size_t workers =
      max_workers == 0 ? std::max(1u, std::thread::hardware_concurrency()) : max_workers;
  const std::size_t pieces = workers * kPiecesPerWorker;
  const std::size_t piece_size =
      std::max<std::size_t>(1, (strategies.size() + pieces - 1) / pieces);
  std::vector<std::vector<std::uint64_t>> chunks;
  for (const std::vector<std::uint64_t>& group : groups) {
    for (std::size_t first = 0; first < group.size(); first += piece_size) {
      const std::size_t last = std::min(group.size(), first + piece_size);
      chunks.emplace_back(group.begin() + static_cast<std::ptrdiff_t>(first),
                          group.begin() + static_cast<std::ptrdiff_t>(last));
    }
  }
  return chunks;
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

  std::vector<StrategySpec> strategies;
  strategies.reserve(*points);
  for (std::uint64_t point = 0; point < *points; ++point) {
    strategies.push_back(sweep_point_strategy(spec, sweep_point_indices(spec.axes, point)));
  }
  const std::vector<std::vector<std::uint64_t>> chunks = joint_chunks(strategies, max_workers);
  const QuoteDeltas deltas(snapshots);
  std::vector<SweepRun> runs(*points);
  parallel_points(chunks.size(), max_workers, [&](std::uint64_t c) {
    const std::vector<std::uint64_t>& chunk = chunks[c];
    std::vector<const StrategySpec*> specs;
    specs.reserve(chunk.size());
    for (const std::uint64_t point : chunk) specs.push_back(&strategies[point]);
    std::vector<BacktestStats> stats = joint_backtest_stats(specs, config, snapshots, &deltas);
    for (std::size_t k = 0; k < chunk.size(); ++k) {
      runs[chunk[k]] = SweepRun{sweep_point_indices(spec.axes, chunk[k]), stats[k]};
    }
    return true;
  });

  SweepResult result = empty_result(spec);
  result.runs = std::move(runs);
  return result;
}

}  // namespace kestrune
