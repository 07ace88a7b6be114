#include "parquet/zstd_decompressor.hpp"

#include <zstd.h>

#include <new>

#include "parquet/error_text.hpp"

namespace kestrune::parquet {

void ZstdDecompressor::Free::operator()(ZSTD_DCtx_s* context) const {
  ZSTD_freeDCtx(context);
}

ZstdDecompressor::ZstdDecompressor() : context_(ZSTD_createDCtx()) {
  if (!context_) throw std::bad_alloc();
}

std::expected<void, std::string> ZstdDecompressor::decompress(std::span<const std::uint8_t> in,
                                                              std::span<std::uint8_t> out) {
  const std::size_t written =
      ZSTD_decompressDCtx(context_.get(), out.data(), out.size(), in.data(), in.size());
  if (ZSTD_isError(written)) {
    return std::unexpected(error_text("ZSTD: ", ZSTD_getErrorName(written)));
  }
  if (written != out.size()) {
    return std::unexpected(
        error_text("ZSTD: page holds ", written, " bytes, its header says ", out.size()));
  }
  return {};
}

}  // namespace kestrune::parquet
