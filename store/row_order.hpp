#pragma once
// The order of a day file's rows: expiry (signed), then strike by the unsigned value of its
// IEEE-754 bits, then puts before calls, then minute. No comparison of doubles is involved, so
// NaN and -0.0 strikes order like any other bit pattern.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/chain.hpp"

namespace kestrune {

// The rows in file order, each row numbered by its place in arrival order (the quotes of the
// first snapshot, then those of the second, ...). The snapshots must come in minute order: the
// distinct contracts are ranked and the rows counting-sorted by rank, which keeps each
// contract's rows in arrival order. Nothing per row is held but the answer.
struct RowOrder {
  std::unique_ptr<std::uint32_t[]> rows;  // not zero-filled first: every place is written once
  std::size_t size = 0;
  std::span<const std::uint32_t> span() const { return {rows.get(), size}; }
};
RowOrder day_row_order(std::span<const ChainSnapshot* const> snapshots);

}  // namespace kestrune
