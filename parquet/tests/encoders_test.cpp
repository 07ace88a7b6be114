#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "parquet/byte_stream_split_encoder.hpp"
#include "parquet/delta_binary_packed_encoder.hpp"
#include "parquet/plain_encoder.hpp"

namespace kestrune::parquet {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

std::string delta(const std::vector<std::int32_t>& values) {
  std::string out;
  append_delta_binary_packed(out, values);
  return out;
}

// Block size 128, four miniblocks, then the count and the zigzag first value.
std::string header(int count, std::initializer_list<int> first) {
  std::string out = bytes({0x80, 0x01, 0x04});
  out += static_cast<char>(count);
  out += bytes(first);
  return out;
}

TEST(DeltaBinaryPacked, ShortRuns) {
  EXPECT_EQ(delta({}), header(0, {0x00}));
  EXPECT_EQ(delta({-3}), header(1, {0x05}));
  // Deltas 2, -1: min -1 (zigzag 1), above it 3 and 0 at width 2, padded to 32 values.
  std::string two = header(3, {0x0A}) + bytes({0x01, 0x02, 0x00, 0x00, 0x00, 0x03});
  two += std::string(7, '\0');
  EXPECT_EQ(delta({5, 7, 6}), two);
}

TEST(DeltaBinaryPacked, FullAndPartialBlocks) {
  std::vector<std::int32_t> ramp(129);
  for (int i = 0; i < 129; ++i) ramp[i] = 1000 + 3 * i;
  // 128 equal deltas: min 3 (zigzag 6), four miniblocks of width 0 and no bytes.
  EXPECT_EQ(delta(ramp), bytes({0x80, 0x01, 0x04, 0x81, 0x01, 0xD0, 0x0F, 0x06, 0, 0, 0, 0}));

  // One more value starts a second block holding one delta of 4 (miniblock width 0).
  ramp.push_back(ramp.back() + 4);
  const std::string expected = bytes({0x80, 0x01, 0x04, 0x82, 0x01, 0xD0, 0x0F}) +
                               bytes({0x06, 0, 0, 0, 0}) + bytes({0x08, 0, 0, 0, 0});
  EXPECT_EQ(delta(ramp), expected);
}

TEST(DeltaBinaryPacked, ExtremesWrapInThirtyTwoBits) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // MIN, MAX, MIN, MAX: deltas -1, 1, -1 after wrapping; min -1, above it 0, 2, 0 at width 2.
  std::string expected = header(4, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
  expected += bytes({0x01, 0x02, 0x00, 0x00, 0x00, 0x08});
  expected += std::string(7, '\0');
  EXPECT_EQ(delta({kMin, kMax, kMin, kMax}), expected);

  // 0, MAX, MIN: deltas MAX and 1; min 1, MAX - 1 needs 31 bits.
  const std::string wide = delta({0, kMax, kMin});
  EXPECT_EQ(wide.substr(0, 10), header(3, {0x00}) + bytes({0x02, 0x1F, 0x00, 0x00, 0x00}));
  EXPECT_EQ(wide.size(), 10u + 31 * 4);
  // 0, MIN, -1: deltas MIN and MAX, 2^32 - 1 apart: the full 32 bits.
  const std::string full = delta({0, kMin, -1});
  EXPECT_EQ(full.substr(10, 2), bytes({32, 0}));
  EXPECT_EQ(full.size(), 10u + 4 + 32 * 4);
}

TEST(ByteStreamSplit, BytesOfEachValueSpreadAcrossStreams) {
  std::string out = "x";
  const std::vector<double> values{1.0, -2.0, 0.0};
  append_byte_stream_split(out, values);
  // 1.0 = 3FF0..., -2.0 = C000..., 0.0 = 0: the sixth and seventh streams hold the exponents.
  std::string expected = "x" + std::string(18, '\0');
  expected += bytes({0xF0, 0x00, 0x00, 0x3F, 0xC0, 0x00});
  EXPECT_EQ(out, expected);
}

TEST(PlainEncoding, LittleEndianAndPackedBooleans) {
  std::string out;
  append_plain(out, std::vector<std::int32_t>{1, -2});
  EXPECT_EQ(out, bytes({0x01, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
  out.clear();
  append_plain(out, std::vector<double>{-0.0});
  EXPECT_EQ(out, bytes({0, 0, 0, 0, 0, 0, 0, 0x80}));

  const bool flags[] = {true, false, false, true, false, false, false, false, false, true};
  out.clear();
  append_plain(out, std::span<const bool>(flags));
  EXPECT_EQ(out, bytes({0x09, 0x02}));
  out.clear();
  append_plain(out, std::span<const bool>());
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace kestrune::parquet
