#pragma once
// Where a Parquet file's bytes come from: an open descriptor read with pread (day files), or
// bytes in memory (the fuzz target, hand-built files in tests). Reads at offsets, so one
// descriptor serves any number of passes.

#include <cstdint>
#include <expected>
#include <span>
#include <system_error>

namespace kestrune::parquet {

class ByteSource {
 public:
  // A descriptor of a file of `size` bytes; it stays owned by the caller.
  static ByteSource of_descriptor(int descriptor, std::uint64_t size);
  static ByteSource of_bytes(std::span<const std::uint8_t> bytes);

  std::uint64_t size() const { return size_; }

  // Fills `out` from `offset`. The range must lie inside size(); a file that ends early
  // under a read fails like a system error, with EIO.
  std::expected<void, std::error_code> read(std::uint64_t offset,
                                            std::span<std::uint8_t> out) const;

 private:
  ByteSource(int descriptor, std::span<const std::uint8_t> bytes, std::uint64_t size)
      : descriptor_(descriptor), bytes_(bytes), size_(size) {}

  int descriptor_ = -1;
  std::span<const std::uint8_t> bytes_;
  std::uint64_t size_ = 0;
};

}  // namespace kestrune::parquet
