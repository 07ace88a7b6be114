#pragma once
// The grid of a sweep: the up-front checks, the numbering of its points and the strategy of
// each point.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "engine/strategy.hpp"
#include "engine/sweep.hpp"

namespace kestrune {

inline constexpr std::uint64_t max_sweep_runs = 10'000;

std::size_t sweep_axis_value_count(const SweepAxis& axis);

// product × count, or 2^64 - 1 when that does not fit in 64 bits.
std::uint64_t sweep_combination_product(std::uint64_t product, std::uint64_t count);

// Axis by axis: empty axis, then leg range, then the running product of the value counts
// (saturating at 2^64 - 1) against max_sweep_runs. Gives the number of grid points.
std::expected<std::uint64_t, SweepError> check_sweep_grid(const SweepSpec& spec);

// The point's value index per axis, the last axis as the lowest mixed-radix digit.
std::vector<std::uint64_t> sweep_point_indices(std::span<const SweepAxis> axes,
                                               std::uint64_t point);

// A copy of the base with each axis's value put in, in axis order (the later axis wins).
// Expects a grid that passed check_sweep_grid.
StrategySpec sweep_point_strategy(const SweepSpec& spec, std::span<const std::uint64_t> indices);

}  // namespace kestrune
