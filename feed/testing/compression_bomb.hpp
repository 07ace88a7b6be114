#pragma once
// Compressed bodies for tests and benchmarks: small ones that decode to far more than any limit,
// and the process's peak resident memory that the tests of every body limit watch.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune::testing {

// `text` in zlib's own format (window bits 15, the "deflate" encoding) or as gzip (15 + 16), at
// zlib's compression `level` (-1: zlib's default).
std::string deflated(std::string_view text, int window_bits, int level = -1);

// `decoded_bytes` zero bytes as one zstd frame, or as one gzip stream.
std::string zstd_bomb(std::uint64_t decoded_bytes);
std::string gzip_bomb(std::uint64_t decoded_bytes);

// The growth of the process's peak resident memory since the watch was made; the peak is reset
// when it is made, so what earlier tests used does not count.
class PeakMemoryWatch {
 public:
  PeakMemoryWatch();
  std::uint64_t growth_bytes() const;

 private:
  std::uint64_t start_bytes_;
};

}  // namespace kestrune::testing
