/*
 * Tests the RLE/bit-packed hybrid decoder at a given bit width, and its one-bit form that writes
 * bytes. repeated_run and packed_run build runs whose ULEB128 header has a low bit of 1 for packed
 * or 0 for repeated, with the count above it. A repeated run then holds one value in (width + 7) /
 * 8 little-endian bytes, and a packed run holds groups of 8 bit-packed values. The decoder returns
 * the bytes it consumed and stops once the output is full.
 */
#include "parquet/rle_hybrid_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parquet/tests/bit_packing.hpp"

namespace kestrune::parquet {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes repeated_run(std::uint64_t count, std::uint32_t value, unsigned width) {
  Bytes out;
  testing::append_uleb128(out, count << 1);
  // Width 9 takes two value bytes and width 0 takes none, so 300 at width 9 needs a header byte
  // plus two value bytes, 3 in all.
  for (unsigned b = 0; b < (width + 7) / 8; ++b) out.push_back((value >> (8 * b)) & 0xFFu);
  return out;
}

Bytes packed_run(const std::vector<std::uint64_t>& values, unsigned width) {
  Bytes out;
  // The count stored is of groups of 8, so values.size() must be a multiple of 8.
  testing::append_uleb128(out, (values.size() / 8) << 1 | 1);
  const auto packed = testing::pack_bits(values, width);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(RleHybridDecoder, RunsDecode) {
  // In each case, used is the byte count the decoder must report. For example, the header 1000 <<
  // 1 = 2000 needs two ULEB128 bytes, plus one value byte, giving 3.
  const struct {
    std::string name;
    Bytes in;
    unsigned width;
    std::vector<std::uint32_t> expected;
    std::size_t used;
  } cases[] = {
      {"repeated", repeated_run(5, 3, 2), 2, {3, 3, 3, 3, 3}, 2},
      {"repeated, two value bytes", repeated_run(2, 300, 9), 9, {300, 300}, 3},
      {"repeated, four value bytes", repeated_run(1, 0xFFFFFFFFu, 32), 32, {0xFFFFFFFFu}, 5},
      {"packed", packed_run({1, 2, 3, 4, 5, 6, 7, 0}, 3), 3, {1, 2, 3, 4, 5, 6, 7, 0}, 4},
      {"packed then repeated",
       packed_run({1, 0, 1, 0, 1, 0, 1, 0}, 1) + repeated_run(3, 1, 1),
       1,
       {1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1},
       4},
      {"last packed run padded past the count",
       packed_run({4, 4, 5, 0, 0, 0, 0, 0}, 3),
       3,
       {4, 4, 5},
       4},
      {"repeated run longer than needed", repeated_run(1000, 1, 1), 1, {1, 1}, 3},
      {"width zero, one entry", repeated_run(4, 0, 0), 0, {0, 0, 0, 0}, 1},
      {"width zero, packed", packed_run({0, 0, 0, 0, 0, 0, 0, 0}, 0), 0, {0, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> out(c.expected.size());
    const auto used = decode_rle_hybrid(c.in, c.width, out);
    ASSERT_TRUE(used) << c.name << ": " << used.error();
    EXPECT_EQ(*used, c.used) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(RleHybridDecoder, APackedRunMayStopAfterItsNeededGroups) {
  // Announces three groups of eight but holds one; the five values asked for lie in it.
  Bytes in{(3 << 1) | 1};
  const auto packed = testing::pack_bits(std::vector<std::uint64_t>{1, 1, 0, 1, 1, 0, 0, 0}, 1);
  in.insert(in.end(), packed.begin(), packed.end());
  std::vector<std::uint8_t> out(5);
  // Succeeds even though the run announces 24 values and the input holds 8, because only the
  // groups needed for five values are read.
  ASSERT_TRUE(decode_rle_hybrid_bits(in, out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 1, 0, 1, 1}));
}

TEST(RleHybridDecoder, BrokenRunsFail) {
  // Every fault, whether a cut header, a cut value, a cut group or a run count larger than the
  // input, reports how many values were decoded before it. Only a repeated value too wide for the
  // width has its own message.
  const struct {
    std::string name;
    Bytes in;
    unsigned width;
    std::size_t count;
    std::string error;
  } cases[] = {
      {"no bytes", {}, 1, 1, "RLE/bit-packed data ends after 0 of 1 values"},
      {"runs too short", repeated_run(2, 1, 1), 1, 3,
       "RLE/bit-packed data ends after 2 of 3 values"},
      {"header cut", {0x80}, 1, 1, "RLE/bit-packed data ends after 0 of 1 values"},
      {"repeated value cut", {4, 0x01}, 16, 1, "RLE/bit-packed data ends after 0 of 1 values"},
      {"packed group cut",
       {(2 << 1) | 1, 0xFF, 0xFF, 0xFF},
       3,
       9,
       "RLE/bit-packed data ends after 0 of 9 values"},
      {"huge packed run",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0},
       8,
       4,
       "RLE/bit-packed data ends after 0 of 4 values"},
      {"repeated value wider than the width", repeated_run(1, 2, 1), 1, 1,
       "RLE value 2 does not fit 1 bits"},
      {"varint over 64 bits",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       1,
       1,
       "RLE/bit-packed data ends after 0 of 1 values"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> out(c.count);
    const auto used = decode_rle_hybrid(c.in, c.width, out);
    ASSERT_FALSE(used) << c.name;
    EXPECT_EQ(used.error(), c.error) << c.name;
  }
}

// A long packed run of one-bit values into bytes, as definition levels and booleans arrive.
TEST(RleHybridDecoder, LongPackedBitRuns) {
  std::vector<std::uint64_t> bits(8 * 300);
  // A deterministic mix of zeros and ones across 300 groups.
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = (i * 7 + i / 13) % 3 == 0;
  const Bytes in = packed_run(bits, 1) + repeated_run(5, 0, 1);
  std::vector<std::uint8_t> out(bits.size() + 5);
  ASSERT_TRUE(decode_rle_hybrid_bits(in, out));
  for (std::size_t i = 0; i < bits.size(); ++i) ASSERT_EQ(out[i], bits[i]) << i;
  // The five values after the packed groups come from the trailing repeated run of zeros.
  for (std::size_t i = bits.size(); i < out.size(); ++i) EXPECT_EQ(out[i], 0) << i;
}

}  // namespace
}  // namespace kestrune::parquet
