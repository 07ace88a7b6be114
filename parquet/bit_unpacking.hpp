#pragma once
// Values packed back to back, least significant bit first, each `width` bits wide: the layout
// of bit-packed runs, delta miniblocks and PLAIN booleans.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrune::parquet {

// The number of bytes that `count` values of `width` bits occupy.
constexpr std::size_t packed_bytes(std::size_t count, unsigned width) {
  return (count * width + 7) / 8;
}

// Unpacks out.size() values of `width` bits (at most 32) from `in`, which must hold at least
// packed_bytes(out.size(), width) bytes; out.size() is a multiple of 8.
void unpack_bits(std::span<const std::uint8_t> in, unsigned width, std::span<std::uint32_t> out);

// The same for widths up to 64.
void unpack_bits(std::span<const std::uint8_t> in, unsigned width, std::span<std::uint64_t> out);

// Unpacks out.size() single bits into bytes holding 0 or 1; `in` holds at least
// packed_bytes(out.size(), 1) bytes. Any count.
void unpack_booleans(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

}  // namespace kestrune::parquet
