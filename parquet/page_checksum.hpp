#pragma once
// The checksum a page header may carry: CRC-32 (the gzip polynomial) of the page's bytes as
// stored after its header, compressed and all, kept in thrift as a signed 32-bit integer.

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrune::parquet {

std::int32_t page_checksum(std::span<const std::uint8_t> stored);
std::int32_t page_checksum(std::string_view stored);

}  // namespace kestrune::parquet
