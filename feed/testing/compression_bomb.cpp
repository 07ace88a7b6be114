#include "feed/testing/compression_bomb.hpp"

#include <zlib.h>
#include <zstd.h>

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace kestrune::testing {
namespace {

constexpr std::size_t kZeroBytes = 1 << 20;

// A field of /proc/self/status in bytes ("VmHWM:     1234 kB").
std::uint64_t status_bytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with(field)) continue;
    const std::size_t digits = line.find_first_of("0123456789");
    std::uint64_t kib = 0;
    std::from_chars(line.data() + digits, line.data() + line.size(), kib);
    return kib * 1024;
  }
  throw std::runtime_error("no " + std::string(field) + " in /proc/self/status");
}

}  // namespace

std::string deflated(std::string_view text, int window_bits, int level) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string zstd_bomb(std::uint64_t decoded_bytes) {
  const std::string zeros(kZeroBytes, '\0');
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setPledgedSrcSize(context, decoded_bytes);
  std::string frame;
  std::string out(ZSTD_CStreamOutSize(), '\0');
  for (std::uint64_t left = decoded_bytes;;) {
    const std::size_t take = left < kZeroBytes ? left : kZeroBytes;
    left -= take;
    ZSTD_inBuffer in{zeros.data(), take, 0};
    const ZSTD_EndDirective mode = left == 0 ? ZSTD_e_end : ZSTD_e_continue;
    std::size_t remaining = 0;
    do {
      ZSTD_outBuffer buffer{out.data(), out.size(), 0};
      remaining = ZSTD_compressStream2(context, &buffer, &in, mode);
      frame.append(out.data(), buffer.pos);
    } while (mode == ZSTD_e_end ? remaining != 0 : in.pos < in.size);
    if (left == 0) break;
  }
  ZSTD_freeCCtx(context);
  return frame;
}

std::string gzip_bomb(std::uint64_t decoded_bytes) {
  const std::string zeros(kZeroBytes, '\0');
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string stream_bytes;
  std::string out(1 << 16, '\0');
  for (std::uint64_t left = decoded_bytes;;) {
    const std::size_t take = left < kZeroBytes ? left : kZeroBytes;
    left -= take;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(take);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int code = Z_OK;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      code = deflate(&stream, flush);
      stream_bytes.append(out.data(), out.size() - stream.avail_out);
    } while (flush == Z_FINISH ? code != Z_STREAM_END : stream.avail_in > 0);
    if (left == 0) break;
  }
  deflateEnd(&stream);
  return stream_bytes;
}

PeakMemoryWatch::PeakMemoryWatch() {
  // Writing 5 resets the peak to the present resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
  start_bytes_ = status_bytes("VmHWM:");
}

std::uint64_t PeakMemoryWatch::growth_bytes() const {
  // The kernel's counts lag by a few pages per thread, so the peak may read below its start.
  const std::uint64_t peak = status_bytes("VmHWM:");
  return peak > start_bytes_ ? peak - start_bytes_ : 0;
}

}  // namespace kestrune::testing
