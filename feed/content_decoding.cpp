#include "feed/content_decoding.hpp"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace kestrune {
namespace {

constexpr std::size_t kInputBytes = 16 * 1024;
// zlib's window bits for a zlib or gzip header, whichever the stream has.
constexpr int kAnyHeaderWindowBits = 15 + 32;

std::string lower_trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

// Inflates into the reader's buffer only, so a small body that inflates to gigabytes costs no
// more memory than its reader asks for.
class InflatedBody final : public BodySource {
 public:
  explicit InflatedBody(std::unique_ptr<BodySource> raw) : raw_(std::move(raw)) {
    if (inflateInit2(&stream_, kAnyHeaderWindowBits) != Z_OK) throw std::bad_alloc();
    input_.resize(kInputBytes);
  }
  ~InflatedBody() override { inflateEnd(&stream_); }
  InflatedBody(const InflatedBody&) = delete;
  InflatedBody& operator=(const InflatedBody&) = delete;

  std::expected<std::size_t, std::string> read(std::span<char> into) override {
    while (!ended_) {
      if (stream_.avail_in == 0) {
        const auto n = raw_->read(input_);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) return std::unexpected(std::string("compressed body cut short"));
        stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
        stream_.avail_in = static_cast<uInt>(*n);
      }
      stream_.next_out = reinterpret_cast<Bytef*>(into.data());
      stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(into.size(), 1u << 30));
      const int code = inflate(&stream_, Z_NO_FLUSH);
      const std::size_t produced =
          static_cast<std::size_t>(reinterpret_cast<char*>(stream_.next_out) - into.data());
      if (code == Z_STREAM_END) {
        ended_ = true;
      } else if (code != Z_OK && code != Z_BUF_ERROR) {
        return std::unexpected("compressed body does not inflate: " +
                               std::string(stream_.msg != nullptr ? stream_.msg : zError(code)));
      }
      if (produced > 0) return produced;
    }
    return 0;
  }

 private:
  std::unique_ptr<BodySource> raw_;
  z_stream stream_{};
  std::string input_;
  bool ended_ = false;
};

}  // namespace

std::expected<std::unique_ptr<BodySource>, std::string> decoded_body(
    std::unique_ptr<BodySource> raw, std::string_view content_encoding) {
  const std::string encoding = lower_trimmed(content_encoding);
  if (encoding.empty() || encoding == "identity" || encoding == "zstd") return raw;
  if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
    return std::make_unique<InflatedBody>(std::move(raw));
  }
  return std::unexpected("the answer's content encoding " + encoding +
                         " is not one Kestrune decodes");
}

}  // namespace kestrune
