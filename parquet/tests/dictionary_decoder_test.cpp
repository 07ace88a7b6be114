/*
 * Tests decoding of dictionary-encoded values. A leading byte gives the index bit width,
 * RLE/bit-packed indices follow, and each index picks an entry of the dictionary span for the
 * output. One scratch vector of uint32 indices is handed to every call. The failure cases cover
 * missing input, a width of 33, an index past the dictionary's end and runs that end before the
 * output is full.
 */
#include "parquet/dictionary_decoder.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune::parquet {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DictionaryDecoder, IndicesPickEntries) {
  const std::vector<double> dictionary{570.0, 575.0, 580.0};
  // The scratch vector is reused across calls, so what a previous decode left in it must not
  // affect the next one.
  std::vector<std::uint32_t> scratch;
  // Width 2: a packed group 2,0,1,1,0,0,0,0 then a repeated run of 1 three times.
  const Bytes in{2, 0b11, 0b01010010, 0b00000000, 3 << 1, 1};
  std::vector<double> out(11);
  ASSERT_TRUE(
      decode_dictionary(in, std::span<const double>(dictionary), scratch, std::span<double>(out)));
  // Indices 2,0,1,1,0,0,0,0 map to 580,570,575,575,570,570,570,570, and the run of three 1s maps
  // to 575 three times.
  EXPECT_EQ(out, (std::vector<double>{580, 570, 575, 575, 570, 570, 570, 570, 575, 575, 575}));

  // Width 0: a dictionary of one entry.
  const std::vector<std::int32_t> one{19797};
  std::vector<std::int32_t> ints(3);
  // Width 0 packs no bits, so every index is 0 and every output is the single entry.
  ASSERT_TRUE(decode_dictionary(Bytes{0, 3 << 1}, std::span<const std::int32_t>(one), scratch,
                                std::span<std::int32_t>(ints)));
  EXPECT_EQ(ints, (std::vector<std::int32_t>{19797, 19797, 19797}));
}

TEST(DictionaryDecoder, BadIndicesFail) {
  const std::vector<std::uint8_t> booleans{0, 1};
  std::vector<std::uint32_t> scratch;
  std::vector<std::uint8_t> out(2);
  const auto decode = [&](const Bytes& in) {
    return decode_dictionary(in, std::span<const std::uint8_t>(booleans), scratch,
                             std::span<std::uint8_t>(out));
  };
  EXPECT_EQ(decode(Bytes{}).error(), "dictionary indices missing");
  EXPECT_EQ(decode(Bytes{33, 2 << 1, 0, 0, 0, 0}).error(), "dictionary index width 33");
  // With two entries, only indices 0 and 1 are valid.
  EXPECT_EQ(decode(Bytes{2, 2 << 1, 2}).error(),
            "dictionary index 2 outside a dictionary of 2 entries");
  // An error from the shared RLE/bit-packed decoder comes back unchanged.
  EXPECT_EQ(decode(Bytes{1, 1 << 1, 1}).error(), "RLE/bit-packed data ends after 1 of 2 values");
}

}  // namespace
}  // namespace kestrune::parquet
