#include "parquet/zstd_compressor.hpp"

#include <zstd.h>

#include <memory>

namespace kestrune::parquet {
namespace {

struct FreeContext {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};

ZSTD_CCtx* thread_context() {
  thread_local std::unique_ptr<ZSTD_CCtx, FreeContext> context(ZSTD_createCCtx());
  return context.get();
}

}  // namespace

std::expected<void, std::string> append_zstd_frame(std::string& out, std::string_view bytes,
                                                   int level) {
  ZSTD_CCtx* context = thread_context();
  if (context == nullptr) return std::unexpected("zstd: cannot create a compression context");
  const std::size_t at = out.size();
  std::size_t written = 0;
  // The bound is not zero-filled first: the frame overwrites what it uses.
  out.resize_and_overwrite(at + ZSTD_compressBound(bytes.size()), [&](char* data,
                                                                      std::size_t size) {
    written = ZSTD_compressCCtx(context, data + at, size - at, bytes.data(), bytes.size(), level);
    return ZSTD_isError(written) ? at : at + written;
  });
  if (ZSTD_isError(written))
    return std::unexpected(std::string("zstd: ") + ZSTD_getErrorName(written));
  return {};
}

}  // namespace kestrune::parquet
