#pragma once
// Runs a strategy over the grid of a sweep, the grid points in parallel.

#include <cstddef>
#include <expected>
#include <span>

#include "engine/chain.hpp"
#include "engine/strategy.hpp"
#include "engine/sweep.hpp"

namespace kestrune {

// Every grid point back-tested with `config` (the points' own config is not read) on the shared
// snapshots. The answer does not depend on max_workers (0: every core). A failing grid point
// fails the whole sweep with the error of the lowest failing point. An exception of a run
// reaches the caller.
std::expected<SweepResult, SweepError> run_sweep(const SweepSpec& spec,
                                                 const BacktestConfig& config,
                                                 std::span<const ChainSnapshot> snapshots,
                                                 std::size_t max_workers = 0);

}  // namespace kestrune
