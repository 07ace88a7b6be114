#pragma once
// BYTE_STREAM_SPLIT: byte k of value i is at k × n + i, for n values of 4 (INT32) or 8
// (DOUBLE) bytes.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kestrune::parquet {

// `in` must be exactly out.size() values long: its length fixes where each stream starts.
std::expected<void, std::string> decode_byte_stream_split(std::span<const std::uint8_t> in,
                                                          std::span<std::int32_t> out);
std::expected<void, std::string> decode_byte_stream_split(std::span<const std::uint8_t> in,
                                                          std::span<double> out);

}  // namespace kestrune::parquet
