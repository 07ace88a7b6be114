#pragma once
// DELTA_BINARY_PACKED for INT32 columns. The arithmetic is 64-bit and wrapping, and each value
// keeps its low 32 bits, so deltas a writer formed in 64 bits (miniblock widths up to 33) read
// the same as deltas formed in 32.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kestrune::parquet {

// Decodes exactly out.size() values from `in`. The header must announce at least that many;
// values past out.size() (miniblock padding, a longer announced count) are ignored. Answers
// the bytes used.
std::expected<std::size_t, std::string> decode_delta_binary_packed(std::span<const std::uint8_t> in,
                                                                   std::span<std::int32_t> out);

}  // namespace kestrune::parquet
