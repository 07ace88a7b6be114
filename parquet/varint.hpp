#pragma once
// ULEB128 varints and zigzag mapping, shared by the thrift compact protocol, the
// DELTA_BINARY_PACKED encoding and the RLE/bit-packed run headers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrune::parquet {

inline void append_varint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>(static_cast<std::uint8_t>(value) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

// Reads one varint at `pos`, advancing it; nothing when the bytes end first or the value
// needs more than 64 bits.
inline std::optional<std::uint64_t> read_varint(std::span<const std::uint8_t> in,
                                                std::size_t& pos) {
  std::uint64_t value = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    if (pos >= in.size()) return std::nullopt;
    const std::uint8_t byte = in[pos++];
    const std::uint64_t bits = byte & 0x7Fu;
    if (shift == 63 && bits > 1) return std::nullopt;
    value |= bits << shift;
    if ((byte & 0x80u) == 0) return value;
  }
  return std::nullopt;
}

inline std::uint64_t zigzag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

inline std::int64_t unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>((value >> 1) ^ (0 - (value & 1)));
}

}  // namespace kestrune::parquet
