#include "parquet/bit_unpacking.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "parquet/tests/bit_packing.hpp"

namespace kestrune::parquet {
namespace {

TEST(BitUnpacking, FormatExampleOfWidthThree) {
  const std::vector<std::uint8_t> packed{0b10001000, 0b11000110, 0b11111010};
  std::vector<std::uint32_t> out(8);
  unpack_bits(packed, 3, out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// Every width, with the packed bytes in a buffer of exactly their size so that the sanitizer
// sees any read past the end, and lengths that end on and off the sixteen-byte slack.
TEST(BitUnpacking, EveryWidthMatchesBitAtATimePacking) {
  std::mt19937_64 random(7);
  for (unsigned width = 0; width <= 64; ++width) {
    for (std::size_t count : {8u, 16u, 24u, 64u, 136u}) {
      std::vector<std::uint64_t> values(count);
      for (auto& v : values) {
        v = width == 64 ? random() : random() & ((std::uint64_t{1} << width) - 1);
      }
      const auto packed = testing::pack_bits(values, width);
      ASSERT_EQ(packed.size(), packed_bytes(count, width));
      std::vector<std::uint64_t> out(count);
      unpack_bits(packed, width, out);
      EXPECT_EQ(out, values) << "width " << width << ", count " << count;
      if (width <= 32) {
        std::vector<std::uint32_t> narrow(count);
        unpack_bits(packed, width, narrow);
        EXPECT_TRUE(std::equal(narrow.begin(), narrow.end(), values.begin()))
            << "width " << width << ", count " << count;
      }
    }
  }
}

TEST(BitUnpacking, BooleansOfAnyCount) {
  std::mt19937_64 random(11);
  for (std::size_t count : {0u, 1u, 7u, 8u, 9u, 63u, 1000u}) {
    std::vector<std::uint64_t> bits(count);
    for (auto& b : bits) b = random() & 1u;
    const auto packed = testing::pack_bits(bits, 1);
    std::vector<std::uint8_t> out(count, 9);
    unpack_booleans(packed, out);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bits.begin())) << count;
  }
}

}  // namespace
}  // namespace kestrune::parquet
