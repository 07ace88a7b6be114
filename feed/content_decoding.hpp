#pragma once
// The Content-Encoding of an answer, undone by us while the body is read, never ahead of the
// reader. libcurl's own decoder stays off: it decodes a whole network chunk at once and keeps
// what a paused reader has not taken in a buffer of up to 64 MiB. gzip (and x-gzip) and deflate
// are inflated here; zstd passes through to the body reader, which recognises its frames.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "feed/http_records.hpp"

namespace kestrune {

// `raw` as the reader should see it, given the header's value ("" when absent); the cause when
// the encoding is not one of these.
std::expected<std::unique_ptr<BodySource>, std::string> decoded_body(
    std::unique_ptr<BodySource> raw, std::string_view content_encoding);

}  // namespace kestrune
