#include "parquet/page_checksum.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrune::parquet {
namespace {

// The standard check values of CRC-32 (the gzip polynomial, reflected, inverted at both ends),
// stored with the sign their top bit gives them.
TEST(PageChecksum, IsTheGzipCrcAsASignedInteger) {
  std::string bytes;
  for (int i = 0; i < 1024; ++i) bytes += static_cast<char>(i % 256);
  const struct {
    std::string stored;
    std::int32_t checksum;
  } cases[] = {
      {"", 0},
      {"a", -390611389},          // 0xE8B7BE43
      {"123456789", -873187034},  // 0xCBF43926
      {bytes, -1223996378},       // 0xB70B4C26
  };
  for (const auto& c : cases) EXPECT_EQ(page_checksum(c.stored), c.checksum) << c.stored.size();
}

}  // namespace
}  // namespace kestrune::parquet
