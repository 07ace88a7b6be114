#pragma once
// The RLE/bit-packed hybrid: runs of one repeated value and runs of bit-packed groups of eight,
// used for definition levels, dictionary indices and RLE booleans.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kestrune::parquet {

// Decodes exactly out.size() values of `bit_width` bits (0 to 32) from the runs in `in`
// (without a length prefix). Answers the bytes the runs used; fails when the runs end early
// or a repeated value does not fit the width. Values past out.size() in the last run are
// ignored.
std::expected<std::size_t, std::string> decode_rle_hybrid(std::span<const std::uint8_t> in,
                                                          unsigned bit_width,
                                                          std::span<std::uint32_t> out);

// The same for one-bit values (booleans, definition levels of a flat column) into bytes
// holding 0 or 1.
std::expected<std::size_t, std::string> decode_rle_hybrid_bits(std::span<const std::uint8_t> in,
                                                               std::span<std::uint8_t> out);

}  // namespace kestrune::parquet
