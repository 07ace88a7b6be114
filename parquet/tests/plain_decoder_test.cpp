/*
 * Tests PLAIN decoding of fixed-width little-endian values, and of booleans packed one bit per
 * value with the least significant bit first. Both decoders fill the whole output span and return
 * the bytes consumed, leaving any trailing bytes unread. When the page is short, they fail with a
 * message giving the bytes needed and the bytes present.
 */
#include "parquet/plain_decoder.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace kestrune::parquet {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PlainDecoder, LittleEndianValues) {
  const Bytes ints{0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0xAA};
  std::vector<std::int32_t> out(3);
  const auto used = decode_plain(ints, out);
  ASSERT_TRUE(used);
  // Three int32 values take 12 bytes, so the trailing 0xAA is left unread.
  EXPECT_EQ(*used, 12u);
  EXPECT_EQ(out, (std::vector<std::int32_t>{1, -1, INT32_MIN}));

  Bytes doubles;
  for (double d : {1.25, -0.0}) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    for (int b = 0; b < 8; ++b) doubles.push_back((bits >> (8 * b)) & 0xFFu);
  }
  std::vector<double> values(2);
  ASSERT_TRUE(decode_plain(doubles, values));
  EXPECT_EQ(values[0], 1.25);
  // -0.0 compares equal to 0.0, so the sign bit is checked instead.
  EXPECT_TRUE(std::signbit(values[1]));
}

TEST(PlainDecoder, BooleansAreBitPackedLsbFirst) {
  const Bytes in{0b00000101, 0b1};
  std::vector<std::uint8_t> out(9);
  const auto used = decode_plain_booleans(in, out);
  ASSERT_TRUE(used);
  // Nine booleans need ceil(9/8) = 2 bytes.
  EXPECT_EQ(*used, 2u);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0, 0, 1}));
}

TEST(PlainDecoder, ShortPagesFail) {
  std::vector<std::int32_t> ints(2);
  std::vector<double> doubles(1);
  std::vector<std::uint8_t> bools(9);
  const Bytes seven(7);
  const Bytes one(1);
  // Two int32 values and one double both need 8 bytes, so the same message covers both.
  EXPECT_EQ(decode_plain(seven, ints).error(), "PLAIN values need 8 bytes, the page holds 7");
  EXPECT_EQ(decode_plain(seven, doubles).error(), "PLAIN values need 8 bytes, the page holds 7");
  EXPECT_EQ(decode_plain_booleans(one, bools).error(),
            "PLAIN values need 2 bytes, the page holds 1");
}

}  // namespace
}  // namespace kestrune::parquet
