#include "parquet/page_checksum.hpp"

#include <isa-l/crc.h>

namespace kestrune::parquet {

// ISA-L's folding with carry-less multiplies reads pages several times faster than zlib's
// tables, which matters beside decompression as fast as ZSTD's.
std::int32_t page_checksum(std::span<const std::uint8_t> stored) {
  const std::uint32_t crc = crc32_gzip_refl(0, stored.data(), stored.size());
  return static_cast<std::int32_t>(crc);
}

std::int32_t page_checksum(std::string_view stored) {
  return page_checksum(
      std::span(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()));
}

}  // namespace kestrune::parquet
