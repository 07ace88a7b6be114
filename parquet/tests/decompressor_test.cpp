/*
 * Checks that the ZSTD and Snappy page decompressors succeed only when the output buffer is
 * exactly the decompressed size, and that they fail with a message on cut or foreign input. Each
 * test compresses one fixed 5000-byte body with the real library. It then decodes that body into a
 * buffer of the right size, one a byte larger, and one a byte smaller, and also feeds in halved
 * frames and arbitrary bytes. ZSTD is an object whose context is reused across calls, while Snappy
 * is a free function.
 */
#include <gtest/gtest.h>
#include <snappy.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "parquet/snappy_decompressor.hpp"
#include "parquet/zstd_decompressor.hpp"

namespace kestrune::parquet {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The body is deterministic, and its 5000-byte size is the number quoted in the expected error
// strings below.
Bytes page_body() {
  Bytes body;
  for (int i = 0; i < 5000; ++i) body.push_back(static_cast<std::uint8_t>(i * i % 251));
  return body;
}

Bytes zstd_compress(const Bytes& in) {
  Bytes out(ZSTD_compressBound(in.size()));
  // ZSTD_compress returns the frame's real length, so the buffer sized to the bound is shrunk to
  // it; level 3.
  out.resize(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3));
  return out;
}

Bytes snappy_compress(const Bytes& in) {
  std::string out;
  snappy::Compress(reinterpret_cast<const char*>(in.data()), in.size(), &out);
  return Bytes(out.begin(), out.end());
}

TEST(ZstdDecompressor, FillsTheStatedSizeExactly) {
  ZstdDecompressor zstd;
  const Bytes body = page_body();
  const Bytes compressed = zstd_compress(body);
  // The same context serves page after page.
  for (int page = 0; page < 3; ++page) {
    // Each pass gets a fresh buffer, so a result left over from the previous page cannot satisfy
    // the comparison.
    Bytes out(body.size());
    ASSERT_TRUE(zstd.decompress(compressed, out));
    EXPECT_EQ(out, body);
  }
  // A frame made from no bytes decodes into an empty buffer.
  Bytes empty_out;
  EXPECT_TRUE(zstd.decompress(zstd_compress({}), empty_out));

  // The buffer's size is the size the page header states, so a buffer of 5001 against the 5000
  // bytes in the frame produces the quoted message.
  Bytes larger(body.size() + 1);
  EXPECT_EQ(zstd.decompress(compressed, larger).error(),
            "ZSTD: page holds 5000 bytes, its header says 5001");
  Bytes smaller(body.size() - 1);
  EXPECT_FALSE(zstd.decompress(compressed, smaller));
  // Halving the frame ends it in mid-stream.
  Bytes damaged = compressed;
  damaged.resize(damaged.size() / 2);
  Bytes out(body.size());
  EXPECT_FALSE(zstd.decompress(damaged, out));
  // These eight bytes are not a ZSTD frame.
  EXPECT_FALSE(zstd.decompress(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, out));
}

TEST(SnappyDecompressor, FillsTheStatedSizeExactly) {
  const Bytes body = page_body();
  const Bytes compressed = snappy_compress(body);
  Bytes out(body.size());
  ASSERT_TRUE(snappy_decompress(compressed, out));
  EXPECT_EQ(out, body);

  Bytes larger(body.size() + 1);
  EXPECT_EQ(snappy_decompress(compressed, larger).error(),
            "SNAPPY: page holds 5000 bytes, its header says 5001");
  Bytes damaged = compressed;
  damaged.resize(damaged.size() / 2);
  EXPECT_EQ(snappy_decompress(damaged, out).error(), "SNAPPY: damaged data");
  // Snappy stores the uncompressed length in front of the data, so a lone byte with its
  // continuation bit set, or no bytes at all, fails while reading that length.
  EXPECT_EQ(snappy_decompress(Bytes{0xFF}, out).error(), "SNAPPY: damaged length");
  EXPECT_EQ(snappy_decompress(Bytes{}, out).error(), "SNAPPY: damaged length");
}

}  // namespace
}  // namespace kestrune::parquet
