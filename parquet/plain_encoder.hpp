#pragma once
// PLAIN encoding: little-endian values; booleans packed eight to a byte, least significant bit
// first.

#include <cstdint>
#include <span>
#include <string>

namespace kestrune::parquet {

void append_plain(std::string& out, std::span<const std::int32_t> values);
void append_plain(std::string& out, std::span<const double> values);
void append_plain(std::string& out, std::span<const bool> values);

}  // namespace kestrune::parquet
