#pragma once
// The order of a day file's rows: expiry (signed), then strike by the unsigned value of its
// IEEE-754 bits, then puts before calls, then minute. No comparison of doubles is involved, so
// NaN and -0.0 strikes order like any other bit pattern.

#include <cstdint>
#include <span>
#include <vector>

namespace kestrune {

// The row indices in file order. The rows must arrive in minute order: the contracts are ranked
// and the rows counting-sorted by rank, which keeps each contract's rows in arrival order.
std::vector<std::uint32_t> day_row_order(std::span<const std::int32_t> expiry,
                                         std::span<const double> strike,
                                         std::span<const bool> is_call);

}  // namespace kestrune
