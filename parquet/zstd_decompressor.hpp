#pragma once
// ZSTD page bodies. One decompressor per thread, reused across pages.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

struct ZSTD_DCtx_s;

namespace kestrune::parquet {

class ZstdDecompressor {
 public:
  ZstdDecompressor();

  // Fills `out` exactly: a body that holds more or fewer bytes fails, as does a damaged one.
  std::expected<void, std::string> decompress(std::span<const std::uint8_t> in,
                                              std::span<std::uint8_t> out);

 private:
  struct Free {
    void operator()(ZSTD_DCtx_s* context) const;
  };
  std::unique_ptr<ZSTD_DCtx_s, Free> context_;
};

}  // namespace kestrune::parquet
