#include "feed/body_reader.hpp"

#include <zstd.h>
#include <zstd_errors.h>

#include <simdjson.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/integer_text.hpp"

namespace kestrune {

static_assert(kBodyLinePadding >= simdjson::SIMDJSON_PADDING);

namespace {

constexpr std::array<char, 4> kZstdMagic = {'\x28', '\xB5', '\x2F', '\xFD'};
constexpr std::size_t kZstdInputBytes = 8 * 1024;
constexpr std::size_t kTextReadBytes = 64 * 1024;
// The largest piece of a text being read: what joining the pieces needs beside the text.
constexpr std::uint64_t kTextPieceBytes = 16 << 20;
constexpr std::size_t kLineBufferBytes = 256 * 1024;

std::string size_text(std::uint64_t bytes) {
  if (bytes % (std::uint64_t{1} << 30) == 0) return integer_text(bytes >> 30) + " GiB";
  if (bytes % (std::uint64_t{1} << 20) == 0) return integer_text(bytes >> 20) + " MiB";
  return integer_text(bytes) + " bytes";
}

bool valid_utf8(std::string_view text) {
  return simdjson::validate_utf8(text.data(), text.size());
}

}  // namespace

// The body's bytes after the peek: the peeked bytes replayed, then the rest, decompressed when
// the body is a zstd stream.
class BodyDecoder {
 public:
  BodyDecoder(std::unique_ptr<BodySource> source, std::array<char, 4> peeked,
              std::size_t peeked_size)
      : source_(std::move(source)), peeked_(peeked), peeked_size_(peeked_size) {}

  std::expected<void, std::string> start_zstd() {
    zstd_.reset(ZSTD_createDCtx());
    if (!zstd_)
      return std::unexpected(std::string(ZSTD_getErrorString(ZSTD_error_memory_allocation)));
    input_.resize(kZstdInputBytes);
    return {};
  }

  std::expected<std::size_t, std::string> read(std::span<char> into) {
    return zstd_ ? read_zstd(into) : read_raw(into);
  }

 private:
  struct ZstdContextFree {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
  };

  std::expected<std::size_t, std::string> read_raw(std::span<char> into) {
    if (peeked_pos_ < peeked_size_) {
      const std::size_t n = std::min(into.size(), peeked_size_ - peeked_pos_);
      std::memcpy(into.data(), peeked_.data() + peeked_pos_, n);
      peeked_pos_ += n;
      return n;
    }
    return source_->read(into);
  }

  std::expected<void, std::string> refill() {
    const auto n = read_raw(input_);
    if (!n) return std::unexpected(n.error());
    in_ = {input_.data(), *n, 0};
    source_ended_ = *n == 0;
    return {};
  }

  std::expected<std::size_t, std::string> read_zstd(std::span<char> into) {
    for (;;) {
      if (in_.pos == in_.size && !source_ended_ && !output_pending_) {
        if (auto refilled = refill(); !refilled) return std::unexpected(refilled.error());
      }
      ZSTD_outBuffer out{into.data(), into.size(), 0};
      const std::size_t consumed_before = in_.pos;
      const std::size_t hint = ZSTD_decompressStream(zstd_.get(), &out, &in_);
      if (ZSTD_isError(hint)) return std::unexpected(std::string(ZSTD_getErrorName(hint)));
      // A call that neither consumed nor produced leaves the frame's state as it was.
      if (in_.pos != consumed_before || out.pos > 0) frame_open_ = hint != 0;
      output_pending_ = out.pos == out.size;
      if (out.pos > 0) return out.pos;
      if (in_.pos == in_.size && source_ended_) {
        if (frame_open_) return std::unexpected(std::string("zstd stream cut short"));
        return 0;
      }
    }
  }

  std::unique_ptr<BodySource> source_;
  std::array<char, 4> peeked_;
  std::size_t peeked_size_;
  std::size_t peeked_pos_ = 0;
  std::unique_ptr<ZSTD_DCtx, ZstdContextFree> zstd_;
  std::string input_;
  ZSTD_inBuffer in_{nullptr, 0, 0};
  bool source_ended_ = false;
  bool output_pending_ = false;
  bool frame_open_ = false;
};

BodyReader::BodyReader(std::string url, std::unique_ptr<BodyDecoder> decoder, BodyLimits limits)
    : url_(std::move(url)), decoder_(std::move(decoder)), limits_(limits) {}
BodyReader::BodyReader(BodyReader&&) noexcept = default;
BodyReader& BodyReader::operator=(BodyReader&&) noexcept = default;
BodyReader::~BodyReader() = default;

std::expected<std::size_t, std::string> BodyReader::read_decoded(std::span<char> into) {
  return decoder_->read(into);
}

std::expected<BodyReader, HttpFailure> open_body(HttpResponse response) {
  const auto fail = [&](std::string cause) {
    return std::unexpected(HttpFailure{response.url, std::move(cause)});
  };
  std::array<char, 4> peeked{};
  std::size_t peeked_size = 0;
  while (peeked_size < peeked.size()) {
    const auto n = response.body->read(std::span(peeked).subspan(peeked_size));
    if (!n) return fail(n.error());
    if (*n == 0) break;
    peeked_size += *n;
  }
  auto decoder = std::make_unique<BodyDecoder>(std::move(response.body), peeked, peeked_size);
  if (peeked_size == 4 && peeked == kZstdMagic) {
    if (auto started = decoder->start_zstd(); !started) return fail(started.error());
  }
  return BodyReader(std::move(response.url), std::move(decoder), response.limits);
}

std::uint64_t body_text_limit(std::uint16_t status, std::uint64_t success_limit) {
  return status >= 200 && status <= 299 ? success_limit : kRefusalTextLimit;
}

std::expected<std::string, HttpFailure> read_body_text(HttpResponse response, std::uint64_t limit) {
  auto reader = open_body(std::move(response));
  if (!reader) return std::unexpected(reader.error());
  BodyReader& body = *reader;
  // Pieces that grow with the body, never past one byte over the limit: nothing is copied while
  // the body grows, and the text is joined once at the end with at most one piece beside it.
  std::vector<std::string> pieces;
  std::uint64_t total = 0;
  for (;;) {
    if (pieces.empty() || pieces.back().size() == pieces.back().capacity()) {
      const std::uint64_t wanted =
          std::clamp<std::uint64_t>(total, kTextReadBytes, kTextPieceBytes);
      pieces.emplace_back().reserve(std::min(wanted, limit + 1 - total));
    }
    std::string& piece = pieces.back();
    const std::size_t old_size = piece.size();
    const std::size_t room =
        std::min<std::uint64_t>(piece.capacity() - old_size, limit + 1 - total);
    std::expected<std::size_t, std::string> n = 0;
    piece.resize_and_overwrite(old_size + room, [&](char* data, std::size_t) {
      n = body.read_decoded(std::span(data + old_size, room));
      return old_size + n.value_or(0);
    });
    if (!n) return std::unexpected(HttpFailure{body.url(), n.error()});
    if (*n == 0) break;
    total += *n;
    if (total > limit) {
      return std::unexpected(
          HttpFailure{body.url(), "response body is over the limit of " + size_text(limit), true});
    }
  }
  std::string text;
  if (pieces.size() == 1) {
    text = std::move(pieces.front());
  } else {
    text.reserve(total);
    for (std::string& piece : pieces) {
      text += piece;
      std::string().swap(piece);
    }
  }
  if (!valid_utf8(text)) {
    return std::unexpected(HttpFailure{body.url(), "response body is not valid UTF-8"});
  }
  return text;
}

std::expected<std::size_t, HttpFailure> BodyReader::await_line_feed() {
  const auto fail = [&](std::string cause, bool persistent = false) {
    return std::unexpected(HttpFailure{url_, std::move(cause), persistent});
  };
  for (;;) {
    const char* data = buffer_.data();
    const auto* feed =
        static_cast<const char*>(std::memchr(data + scan_from_, '\n', data_end_ - scan_from_));
    if (feed != nullptr) return static_cast<std::size_t>(feed - data);
    if (at_end_) return data_end_;

    scan_from_ = data_end_;
    const std::size_t partial = data_end_ - line_start_;
    if (partial > limits_.line_bytes) {
      return fail("response body line is over the limit of " + size_text(limits_.line_bytes), true);
    }
    // Keep the partial line at the front, and room for a read and the padding behind it.
    if (line_start_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + line_start_, partial);
      line_start_ = 0;
      scan_from_ = data_end_ = partial;
    }
    // Doubling stops at the line limit and a read's room beyond it.
    if (buffer_.size() < partial + kLineBufferBytes / 2 + kBodyLinePadding) {
      const std::uint64_t most = limits_.line_bytes + kLineBufferBytes / 2;
      buffer_.resize(std::min<std::uint64_t>(std::max(kLineBufferBytes, 2 * partial), most) +
                     kBodyLinePadding);
    }
    const std::size_t room = buffer_.size() - kBodyLinePadding - data_end_;
    const auto n = read_decoded(std::span(buffer_.data() + data_end_, room));
    if (!n) return fail(n.error());
    at_end_ = *n == 0;
    data_end_ += *n;
    decoded_bytes_ += *n;
    if (decoded_bytes_ > limits_.lines_total_bytes) {
      return fail("response body is over the limit of " + size_text(limits_.lines_total_bytes) +
                      " for a body read by lines",
                  true);
    }
  }
}

std::expected<std::optional<std::string_view>, HttpFailure> read_body_line(BodyReader& reader) {
  const auto feed = reader.await_line_feed();
  if (!feed) return std::unexpected(feed.error());
  std::size_t line_end = *feed;
  std::size_t next_start = line_end + 1;
  if (*feed == reader.data_end_) {
    if (reader.line_start_ == reader.data_end_) return std::nullopt;
    next_start = line_end;
  } else if (line_end > reader.line_start_ && reader.buffer_[line_end - 1] == '\r') {
    --line_end;
  }
  const std::string_view line(reader.buffer_.data() + reader.line_start_,
                              line_end - reader.line_start_);
  reader.line_start_ = reader.scan_from_ = next_start;
  if (!valid_utf8(line)) {
    return std::unexpected(HttpFailure{reader.url_, "response body line is not valid UTF-8"});
  }
  return line;
}

std::expected<std::optional<std::string_view>, HttpFailure> read_body_lines(BodyReader& reader) {
  const auto feed = reader.await_line_feed();
  if (!feed) return std::unexpected(feed.error());
  const char* data = reader.buffer_.data();
  std::size_t end = reader.data_end_;
  if (*feed == reader.data_end_) {
    if (reader.line_start_ == reader.data_end_) return std::nullopt;
  } else if (!reader.at_end_) {
    const auto* last = static_cast<const char*>(memrchr(data + *feed, '\n', end - *feed));
    end = static_cast<std::size_t>(last - data) + 1;
  }
  std::string_view block(data + reader.line_start_, end - reader.line_start_);
  if (!valid_utf8(block)) {
    // The lines before the first invalid one go out now; that one fails on the next read, as
    // when the lines are read one at a time.
    std::size_t valid = 0;
    for (;;) {
      const std::size_t feed_at = block.find('\n', valid);
      const std::size_t next = feed_at == std::string_view::npos ? block.size() : feed_at + 1;
      if (!valid_utf8(block.substr(valid, next - valid))) break;
      valid = next;
    }
    if (valid == 0) return read_body_line(reader);
    block = block.substr(0, valid);
  }
  reader.line_start_ = reader.scan_from_ = reader.line_start_ + block.size();
  return block;
}

}  // namespace kestrune
