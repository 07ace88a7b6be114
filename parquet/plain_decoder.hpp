#pragma once
// PLAIN values: little-endian INT32 and DOUBLE back to back, BOOLEAN bit-packed.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kestrune::parquet {

// Each decodes exactly out.size() values from the start of `in` and answers the bytes used;
// fails when `in` is shorter.
std::expected<std::size_t, std::string> decode_plain(std::span<const std::uint8_t> in,
                                                     std::span<std::int32_t> out);
std::expected<std::size_t, std::string> decode_plain(std::span<const std::uint8_t> in,
                                                     std::span<double> out);
// Booleans into bytes holding 0 or 1.
std::expected<std::size_t, std::string> decode_plain_booleans(std::span<const std::uint8_t> in,
                                                              std::span<std::uint8_t> out);

}  // namespace kestrune::parquet
