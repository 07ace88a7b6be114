#pragma once
// SNAPPY page bodies, the default codec of other writers.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kestrune::parquet {

// Fills `out` exactly: a body that holds another length, or a damaged one, fails.
std::expected<void, std::string> snappy_decompress(std::span<const std::uint8_t> in,
                                                   std::span<std::uint8_t> out);

}  // namespace kestrune::parquet
