#pragma once
// DELTA_BINARY_PACKED for 32-bit integers: blocks of 128 deltas in four miniblocks of 32, each
// miniblock bit-packed at the width its largest delta above the block's minimum needs. Deltas
// wrap in 32 bits, so any pair of values (INT32_MIN after INT32_MAX) takes at most 32 bits.

#include <cstdint>
#include <span>
#include <string>

namespace kestrune::parquet {

void append_delta_binary_packed(std::string& out, std::span<const std::int32_t> values);

}  // namespace kestrune::parquet
