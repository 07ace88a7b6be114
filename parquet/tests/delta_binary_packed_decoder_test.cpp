/*
 * Tests the DELTA_BINARY_PACKED decoder for int32 output against hand-written bytes, a separate
 * 64-bit encoder and damaged input. encode_delta64 writes the header (block size, miniblock count,
 * value count, zigzag first value). For each block it then writes a zigzag minimum delta, one
 * width byte per miniblock and the bit-packed deltas above that minimum. Round trips compare
 * against low_words, because the encoder's values and deltas are 64-bit while the decoder yields
 * the low 32 bits. The error cases pin the exact message for each header, width and length fault.
 */
#include "parquet/delta_binary_packed_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "parquet/tests/bit_packing.hpp"

namespace kestrune::parquet {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::append_uleb128;
using testing::zigzag;

// A 64-bit encoder that forms its deltas in 64 bits, as some writers do, so a wrap across
// INT32_MIN and INT32_MAX needs 33 bits. It pads the last miniblock and writes no bytes for
// miniblocks past the count. Independent of the decoder on purpose.
Bytes encode_delta64(const std::vector<std::int64_t>& values, std::uint64_t block_values = 128,
                     std::uint64_t miniblocks = 4) {
  Bytes out;
  append_uleb128(out, block_values);
  append_uleb128(out, miniblocks);
  append_uleb128(out, values.size());
  append_uleb128(out, zigzag(values.empty() ? 0 : values[0]));
  // Assumes block_values divides evenly by miniblocks, which every case here gives (128/4, 2048/8,
  // 256/1).
  const std::size_t per_miniblock = block_values / miniblocks;
  // Value 0 lives in the header, so the blocks cover deltas starting at index 1; 129 values
  // therefore make exactly one block of 128 deltas.
  for (std::size_t start = 1; start < values.size(); start += block_values) {
    const std::size_t end = std::min<std::size_t>(values.size(), start + block_values);
    std::vector<std::uint64_t> deltas;
    for (std::size_t i = start; i < end; ++i) {
      // Subtracting as unsigned avoids signed overflow. Alternating INT32_MIN and INT32_MAX gives
      // deltas of +(2^32 - 1) and -(2^32 - 1), so the adjusted deltas reach 2^33 - 2 and need 33
      // bits.
      deltas.push_back(static_cast<std::uint64_t>(values[i]) -
                       static_cast<std::uint64_t>(values[i - 1]));
    }
    std::int64_t min = std::numeric_limits<std::int64_t>::max();
    for (auto d : deltas) min = std::min(min, static_cast<std::int64_t>(d));
    append_uleb128(out, zigzag(min));
    std::vector<std::vector<std::uint64_t>> groups;
    // Miniblocks that get no deltas keep width 0. Their width bytes are still written, but no
    // packed bytes follow, because the group loop stops at the delta count.
    std::vector<unsigned> widths(miniblocks, 0);
    for (std::size_t m = 0; m < miniblocks && m * per_miniblock < deltas.size(); ++m) {
      // The group is padded with zeros to a full miniblock, so the last miniblock still packs
      // per_miniblock values.
      std::vector<std::uint64_t> group(per_miniblock, 0);
      for (std::size_t i = 0; i < per_miniblock && m * per_miniblock + i < deltas.size(); ++i) {
        group[i] = deltas[m * per_miniblock + i] - static_cast<std::uint64_t>(min);
        // The width is the bit length of the largest adjusted delta. Equal deltas all adjust to 0,
        // giving width 0 and no packed bytes.
        widths[m] = std::max<unsigned>(widths[m], 64 - std::countl_zero(group[i]));
      }
      groups.push_back(group);
    }
    for (unsigned w : widths) out.push_back(static_cast<std::uint8_t>(w));
    for (std::size_t m = 0; m < groups.size(); ++m) {
      const auto packed = testing::pack_bits(groups[m], widths[m]);
      out.insert(out.end(), packed.begin(), packed.end());
    }
  }
  return out;
}

// Keeps only the low 32 bits of each value, which is the int32 the decoder must produce.
std::vector<std::int32_t> low_words(const std::vector<std::int64_t>& values) {
  std::vector<std::int32_t> out;
  for (auto v : values) out.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
  return out;
}

TEST(DeltaBinaryPackedDecoder, FormatExamples) {
  // Block of 8 in one miniblock: 1..5 has deltas all 1 (width 0, no data); 7,5,3,1,2,3,4,5 has
  // min delta -2 and adjusted deltas 0,0,0,3,3,3,3 on two bits.
  const Bytes one{8, 1, 5, 2, 2, 0};
  const Bytes two{8, 1, 8, 14, 3, 2, 0b11000000, 0b00111111};
  // The output span's size is the number of values requested.
  std::vector<std::int32_t> out(5);
  ASSERT_TRUE(decode_delta_binary_packed(one, out));
  EXPECT_EQ(out, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  out.resize(8);
  const auto used = decode_delta_binary_packed(two, out);
  ASSERT_TRUE(used);
  // The decoder returns how many bytes it consumed, which here is the whole input.
  EXPECT_EQ(*used, two.size());
  EXPECT_EQ(out, (std::vector<std::int32_t>{7, 5, 3, 1, 2, 3, 4, 5}));
}

TEST(DeltaBinaryPackedDecoder, ValuesRoundTrip) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  // The fixed seed makes the walking prices the same on every run.
  std::mt19937_64 random(3);
  std::vector<std::int64_t> prices(5000);
  std::int64_t p = 12500;
  // Steps of -20..20 from 12500 give small deltas of mixed sign.
  for (auto& v : prices) v = p += static_cast<std::int64_t>(random() % 41) - 20;
  std::vector<std::int64_t> alternating;
  for (int i = 0; i < 129; ++i) alternating.push_back(i % 2 ? hi : lo);
  const struct {
    std::string name;
    std::vector<std::int64_t> values;
    std::uint64_t block_values, miniblocks;
  } cases[] = {
      {"empty", {}, 128, 4},
      {"one value", {-42}, 128, 4},
      {"a full block and one", std::vector<std::int64_t>(129, 5), 128, 4},
      {"a walking price", prices, 128, 4},
      {"INT32_MIN and INT32_MAX alternating, 33-bit deltas", alternating, 128, 4},
      {"large blocks of large miniblocks", prices, 2048, 8},
      {"single-miniblock blocks", prices, 256, 1},
  };
  for (const auto& c : cases) {
    const Bytes in = encode_delta64(c.values, c.block_values, c.miniblocks);
    std::vector<std::int32_t> out(c.values.size());
    const auto used = decode_delta_binary_packed(in, out);
    ASSERT_TRUE(used) << c.name << ": " << used.error();
    // Every case must be consumed up to its last byte, padding included.
    EXPECT_EQ(*used, in.size()) << c.name;
    EXPECT_EQ(out, low_words(c.values)) << c.name;
  }
}

// Decoding stops once the output is full, taking the first values of a longer stream without
// error.
TEST(DeltaBinaryPackedDecoder, FewerValuesThanAnnouncedAreTaken) {
  const Bytes in = encode_delta64({10, 20, 30, 40});
  std::vector<std::int32_t> out(2);
  ASSERT_TRUE(decode_delta_binary_packed(in, out));
  EXPECT_EQ(out, (std::vector<std::int32_t>{10, 20}));
}

TEST(DeltaBinaryPackedDecoder, BrokenDataFails) {
  Bytes wide = encode_delta64({1, 2, 3});
  wide[6] = 65;  // the first miniblock's width, after the header and the min delta
  Bytes cut = encode_delta64({1, 1000, 3, 77777});
  cut.resize(cut.size() - 60);  // a 68-byte miniblock of 17-bit deltas, 8 of them needed
  // Asking for more values than the header announces is an error, while asking for fewer is
  // allowed, as the test above shows.
  const struct {
    std::string name;
    Bytes in;
    std::size_t count;
    std::string error;
  } cases[] = {
      {"empty", {}, 1, "DELTA_BINARY_PACKED: header ends early"},
      {"header cut", {0x80, 1, 4}, 1, "DELTA_BINARY_PACKED: header ends early"},
      {"block of zero", {0, 1, 1, 0}, 1, "DELTA_BINARY_PACKED: block of 0 values in 1 miniblocks"},
      {"no miniblocks",
       {0x80, 1, 0, 1, 0},
       1,
       "DELTA_BINARY_PACKED: block of 128 values in 0 miniblocks"},
      {"miniblock of 12",
       {24, 2, 1, 0},
       1,
       "DELTA_BINARY_PACKED: block of 24 values in 2 miniblocks"},
      {"huge block",
       {0x80, 0x80, 0x80, 0x01, 1, 1, 0},
       1,
       "DELTA_BINARY_PACKED: block of 2097152 values in 1 miniblocks"},
      {"too few announced", encode_delta64({1, 2}), 3,
       "DELTA_BINARY_PACKED: 2 values announced, 3 needed"},
      {"width 65", wide, 3, "DELTA_BINARY_PACKED: miniblock width 65"},
      {"no block after the first value",
       {0x80, 1, 4, 2, 2},
       2,
       "DELTA_BINARY_PACKED: block header ends early"},
      {"widths cut", {0x80, 1, 4, 2, 2, 0, 1}, 2, "DELTA_BINARY_PACKED: block header ends early"},
      {"miniblock cut", cut, 4, "DELTA_BINARY_PACKED: miniblock ends early"},
  };
  for (const auto& c : cases) {
    // The output size sets how many values each case demands.
    std::vector<std::int32_t> out(c.count);
    const auto used = decode_delta_binary_packed(c.in, out);
    ASSERT_FALSE(used) << c.name;
    EXPECT_EQ(used.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace kestrune::parquet
