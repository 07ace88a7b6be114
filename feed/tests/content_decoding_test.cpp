#include "feed/content_decoding.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "feed/body_reader.hpp"
#include "feed/testing/compression_bomb.hpp"
#include "feed/testing/loopback_server.hpp"
#include "http_test_support.hpp"

namespace kestrune {
namespace {

using testing::deflated;
using testing::get;
using testing::isolated_options;
using testing::LoopbackServer;

std::string gzipped(std::string_view text) {
  return deflated(text, 15 + 16);
}

std::string zstd_frame(std::string_view text) {
  std::string frame(ZSTD_compressBound(text.size()), '\0');
  frame.resize(ZSTD_compress(frame.data(), frame.size(), text.data(), text.size(), 3));
  return frame;
}

// The text of an answer read whole with `limit`, or its failure as "failure: {cause}", with
// "(persistent)" after a failure that no second request would change.
std::string read_with(const HttpClient& client, const std::string& url, std::uint64_t limit) {
  auto response = send_http_request(client, get(url));
  if (!response) {
    return "failure: " + response.error().cause +
           (response.error().persistent ? " (persistent)" : "");
  }
  auto text = read_body_text(std::move(*response), body_text_limit(response->status, limit));
  if (!text) {
    EXPECT_EQ(text.error().url, url);
    return "failure: " + text.error().cause + (text.error().persistent ? " (persistent)" : "");
  }
  return *text;
}

// Whatever encoding the server names, the body is decoded by us as it is read, or refused
// before it is read.
TEST(ContentDecoding, EachEncodingTheServerNames) {
  const std::string text = "expirations\n20240119\n";
  const std::string gzip = gzipped(text);
  struct Case {
    std::string encoding;
    std::string body;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", text, text},
      {"identity", text, text},
      {"gzip", gzip, text},
      {"GZip", gzip, text},
      {"x-gzip", gzip, text},
      {" gzip ", gzip, text},
      {"deflate", deflated(text, 15), text},
      {"zstd", zstd_frame(text), text},
      {"", zstd_frame(text), text},  // recognised by its magic, whatever the headers say
      {"br", text,
       "failure: the answer's content encoding br is not one Kestrune decodes (persistent)"},
      {"gzip, gzip", gzipped(gzip),
       "failure: the answer's content encoding gzip, gzip is not one Kestrune decodes "
       "(persistent)"},
      {"gzip", gzip.substr(0, gzip.size() - 12), "failure: compressed body cut short"},
      {"gzip", "plain text, not gzip",
       "failure: compressed body does not inflate: incorrect header check"},
  };
  LoopbackServer server;
  std::size_t at = 0;
  server.get("/body", [&](const auto&, auto& res) {
    const Case& c = cases[at];
    if (!c.encoding.empty()) res.set_header("Content-Encoding", c.encoding);
    res.set_content(c.body, "application/octet-stream");
  });
  server.start();
  const HttpClient client = new_http_client(isolated_options());
  for (; at < cases.size(); ++at) {
    const Case& c = cases[at];
    EXPECT_EQ(read_with(client, server.url("/body"), 1 << 20), c.expected)
        << "encoding \"" << c.encoding << "\"";
  }
}

// A small body that decodes to 1.5 GiB, sent with a refusal or a success, named in the headers
// or not: reading it stops at its limit, which the failure names, and memory stays far below.
TEST(ContentDecoding, ABombStopsAtItsLimit) {
  constexpr std::uint64_t kDecoded = std::uint64_t{3} << 29;
  const std::string zstd = testing::zstd_bomb(kDecoded);
  const std::string gzip = testing::gzip_bomb(std::uint64_t{256} << 20);
  struct Case {
    std::uint16_t status;
    std::string encoding;
    const std::string* body;
    std::uint64_t success_limit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {400, "zstd", &zstd, 1 << 30, "response body is over the limit of 1 MiB"},
      {400, "", &zstd, 1 << 30, "response body is over the limit of 1 MiB"},
      {400, "gzip", &gzip, 1 << 30, "response body is over the limit of 1 MiB"},
      {200, "zstd", &zstd, 4 << 20, "response body is over the limit of 4 MiB"},
      {200, "gzip", &gzip, 4 << 20, "response body is over the limit of 4 MiB"},
  };
  LoopbackServer server;
  std::size_t at = 0;
  server.get("/bomb", [&](const auto&, auto& res) {
    const Case& c = cases[at];
    res.status = c.status;
    if (!c.encoding.empty()) res.set_header("Content-Encoding", c.encoding);
    res.set_content(*c.body, "application/octet-stream");
  });
  server.start();
  const HttpClient client = new_http_client(isolated_options());
  for (; at < cases.size(); ++at) {
    const Case& c = cases[at];
    SCOPED_TRACE(std::to_string(c.status) + " " + c.encoding);
    const testing::PeakMemoryWatch memory;
    EXPECT_EQ(read_with(client, server.url("/bomb"), c.success_limit),
              "failure: " + c.expected + " (persistent)");
    EXPECT_LT(memory.growth_bytes(), std::uint64_t{64} << 20);
  }
}

}  // namespace
}  // namespace kestrune
