#pragma once
// Response bodies read whole or line by line. A body that starts with the zstd frame magic
// (28 B5 2F FD) is decompressed while it is read, frame after frame, whatever the headers say.
// Text must be strict UTF-8. Only read_body_text holds a body whole.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "feed/http_records.hpp"

namespace kestrune {

class BodyDecoder;

class BodyReader {
 public:
  BodyReader(BodyReader&&) noexcept;
  BodyReader& operator=(BodyReader&&) noexcept;
  ~BodyReader();

  const std::string& url() const { return url_; }

 private:
  friend std::expected<BodyReader, HttpFailure> open_body(HttpResponse response);
  friend std::expected<std::string, HttpFailure> read_body_text(HttpResponse response,
                                                                std::uint64_t limit);
  friend std::expected<std::optional<std::string_view>, HttpFailure> read_body_line(
      BodyReader& reader);
  friend std::expected<std::optional<std::string_view>, HttpFailure> read_body_lines(
      BodyReader& reader);
  // Where the next line feed stands, reading on until one arrives; data_end_ when the body ends
  // without one.
  std::expected<std::size_t, HttpFailure> await_line_feed();
  // Decoded bytes past the line buffer.
  std::expected<std::size_t, std::string> read_decoded(std::span<char> into);
  BodyReader(std::string url, std::unique_ptr<BodyDecoder> decoder, BodyLimits limits);

  std::string url_;
  std::unique_ptr<BodyDecoder> decoder_;
  BodyLimits limits_;
  std::string buffer_;  // decoded bytes; [line_start_, data_end_) not handed out yet
  std::size_t line_start_ = 0;
  std::size_t scan_from_ = 0;  // no line feed in [line_start_, scan_from_)
  std::size_t data_end_ = 0;
  std::uint64_t decoded_bytes_ = 0;
  bool at_end_ = false;
};

std::expected<BodyReader, HttpFailure> open_body(HttpResponse response);

// The most the body of an answer outside 2xx may decode to: only its error texts are taken
// from it, and they show at most 400 characters.
inline constexpr std::uint64_t kRefusalTextLimit = std::uint64_t{1} << 20;

// The limit of a body read whole: `success_limit` for a 2xx answer, kRefusalTextLimit for any
// other.
std::uint64_t body_text_limit(std::uint16_t status, std::uint64_t success_limit);

// The whole body as text; an empty body is the empty text. A body that decodes to more than
// `limit` bytes fails once it passes the limit, naming it, as a persistent failure; memory stays
// within the limit and a piece of at most 16 MiB.
std::expected<std::string, HttpFailure> read_body_text(HttpResponse response, std::uint64_t limit);

// The next line without its "\n" or "\r\n" (a lone "\r" stays); the last line may lack a line
// feed; none at the end of the body. The view is valid until the next read, and at least
// kBodyLinePadding readable bytes follow it (for parsers that read past the end).
std::expected<std::optional<std::string_view>, HttpFailure> read_body_line(BodyReader& reader);

// The next lines as one block, as many whole lines as have arrived, each with its "\n" or
// "\r\n" (the body's last line may lack it); none at the end of the body. The lines and any
// failure are those read_body_line gives, in the same order: a failing line fails the read
// after the block of lines before it. Valid until the next read, and at least kBodyLinePadding
// readable bytes follow it.
std::expected<std::optional<std::string_view>, HttpFailure> read_body_lines(BodyReader& reader);

inline constexpr std::size_t kBodyLinePadding = 64;

}  // namespace kestrune
