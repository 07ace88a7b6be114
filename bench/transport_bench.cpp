// The HTTP transport against libcurl's easy interface, measured in the same run over loopback:
// 256 MiB of JSON lines (plain, gzip and zstd) read line by line through send_http_request and
// open_body, against curl_easy_perform whose write callback decodes and splits the same bytes
// the same way (zstd, line ends, strict UTF-8); and 1,000 small requests on a warm client
// against one reused easy handle. Each figure is the median of several alternating rounds
// after one untimed round of each; `ratio` is ours over the reference.
//   ./build/release/bench/transport_bench

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <zstd.h>

#include <simdjson.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/median.hpp"
#include "engine/integer_text.hpp"
#include "feed/body_reader.hpp"
#include "feed/http_client.hpp"
#include "feed/testing/compression_bomb.hpp"
#include "feed/testing/loopback_server.hpp"

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;
// The plain body grows until it reaches this size, so it ends up one record over 256 MiB.
constexpr std::size_t kBodyBytes = std::size_t{256} << 20;
// An odd count, so the median of each side's rounds is one measured round.
constexpr int kRounds = 9;
// What the application allows a page read whole.
constexpr std::uint64_t kTextLimit = std::uint64_t{1} << 30;

// Quote records of the shape the historical service sends, with varying numbers so that
// compression is as effective as on real answers (about 10:1 for zstd).
std::string json_lines() {
  // A fixed seed gives the same body, and the same compressed sizes, on every run.
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> cents(5, 250'000);
  std::uniform_int_distribution<int> sizes(1, 500);
  std::string text;
  // Leaves room for the last record, which crosses kBodyBytes, so the string does not grow again.
  text.reserve(kBodyBytes + 1024);
  std::uint64_t ts = 1704205860'000000000;
  // Each pass appends one record; instrument counts records, and its remainders give the
  // instrument id and strike.
  for (std::uint64_t instrument = 0; text.size() < kBodyBytes; ++instrument) {
    const int bid = cents(random);
    const std::string ts_text = integer_text(ts);
    // Prices come from integer cents: bid 12345 gives "123" + "." + "45" (the last two digits of
    // 145) + "0000000"; bid 5 gives "0.05"; ask is the bid plus 15 cents.
    text += "{\"ts_recv\":\"" + ts_text + "\",\"hd\":{\"ts_event\":\"" + ts_text +
            "\",\"rtype\":177,\"publisher_id\":30,\"instrument_id\":" +
            integer_text(1000000 + instrument % 40000) +
            "},\"side\":\"N\",\"price\":null,\"size\":0,\"flags\":0,\"levels\":[{\"bid_px\":\"" +
            integer_text(bid / 100) + "." + integer_text(bid % 100 + 100).substr(1) +
            "0000000\",\"ask_px\":\"" + integer_text((bid + 15) / 100) + "." +
            integer_text((bid + 15) % 100 + 100).substr(1) +
            "0000000\",\"bid_sz\":" + integer_text(sizes(random)) +
            ",\"ask_sz\":" + integer_text(sizes(random)) +
            ",\"bid_pb\":30,\"ask_pb\":30}],\"symbol\":\"SPXW  240102P0" +
            integer_text(4000 + instrument % 1000) + "000\"}\n";
    // After each run of 40,000 instrument ids the timestamp moves on by 60 seconds of nanoseconds.
    if (instrument % 40000 == 39999) ts += 60'000000000;
  }
  return text;
}

std::string zstd(const std::string& text) {
  // ZSTD_compressBound is the worst case, so one ZSTD_compress call always has room; the string is
  // then cut to the written size.
  std::string out(ZSTD_compressBound(text.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
  return out;
}

// Serves a body in 4 MiB writes: one large string would measure the server, not the client.
void serve(testing::LoopbackServer& server, const std::string& path, const std::string& body,
           bool gzipped) {
  // The handler keeps a reference to body, so each string must live as long as the server; main
  // keeps them until it returns.
  server.server().Get(path, [&body, gzipped](const httplib::Request&, httplib::Response& res) {
    // The gzip body is already compressed; the header only tells the client to decode it.
    if (gzipped) res.set_header("Content-Encoding", "gzip");
    res.set_content_provider(
        body.size(), "application/octet-stream",
        [&body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          // One call writes at most 4 MiB; the server calls again for the rest of body.size().
          return sink.write(body.data() + offset, std::min<std::size_t>(length, 4 << 20));
        });
  });
}

// What both readers must agree on: lines and their bytes, line ends not counted.
struct Counts {
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};

// The reference's work on each line: the same UTF-8 check as the transport's.
void count_line(std::string_view line, Counts& counts) {
  // Dropping a trailing '\r' makes CRLF and LF lines count the same bytes.
  if (line.ends_with('\r')) line.remove_suffix(1);
  // Bad UTF-8 ends the process instead of giving the two sides different counts.
  if (!simdjson::validate_utf8(line.data(), line.size())) std::abort();
  ++counts.lines;
  counts.bytes += line.size();
}

// libcurl's easy interface, decoding in its write callback.
struct Reference {
  // One easy handle for every run, so its connection is reused between requests.
  CURL* easy = curl_easy_init();
  ZSTD_DCtx* zstd = ZSTD_createDCtx();
  bool zstd_body = false;
  // The part of a line not yet ended by '\n', kept between write callbacks.
  std::string carry;
  // zstd output goes through this 256 KiB buffer, one fill at a time.
  std::vector<char> decoded = std::vector<char>(256 << 10);
  Counts counts;

  Reference() {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // An empty proxy string makes libcurl ignore proxy variables, matching bench_client.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // libcurl decodes gzip before on_write; zstd bodies arrive undecoded and on_write decodes
    // them.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Reference::on_write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  }
  ~Reference() {
    curl_easy_cleanup(easy);
    ZSTD_freeDCtx(zstd);
  }

  // E.g. with carry "ab" and data "c\nde", the line "abc" is counted, carry is cleared, and "de"
  // becomes the new carry.
  void split(const char* data, std::size_t size) {
    while (size > 0) {
      const auto* feed = static_cast<const char*>(std::memchr(data, '\n', size));
      if (feed == nullptr) {
        carry.append(data, size);
        return;
      }
      const std::size_t length = static_cast<std::size_t>(feed - data);
      // Without carried bytes the line is counted in place, with no copy.
      if (carry.empty()) {
        count_line({data, length}, counts);
      } else {
        carry.append(data, length);
        count_line(carry, counts);
        carry.clear();
      }
      data += length + 1;
      size -= length + 1;
    }
  }

  // libcurl passes a member size of 1, so the count of members is the byte count; returning 0
  // makes curl_easy_perform fail, and run then aborts.
  static std::size_t on_write(char* data, std::size_t, std::size_t size, void* self) {
    auto& reference = *static_cast<Reference*>(self);
    if (!reference.zstd_body) {
      reference.split(data, size);
      return size;
    }
    ZSTD_inBuffer in{data, size, 0};
    // Loops until all input is consumed, since one chunk can decode to more than the buffer holds.
    while (in.pos < in.size) {
      ZSTD_outBuffer out{reference.decoded.data(), reference.decoded.size(), 0};
      if (ZSTD_isError(ZSTD_decompressStream(reference.zstd, &out, &in))) return 0;
      reference.split(reference.decoded.data(), out.pos);
    }
    return size;
  }

  Counts run(const std::string& url, bool zstd_body) {
    counts = {};
    carry.clear();
    this->zstd_body = zstd_body;
    // Resets only the session, so a frame left unfinished by an earlier run cannot spill into this
    // one.
    ZSTD_DCtx_reset(zstd, ZSTD_reset_session_only);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (curl_easy_perform(easy) != CURLE_OK) std::abort();
    // A last line without a final '\n' still counts.
    if (!carry.empty()) count_line(carry, counts);
    return counts;
  }
};

// Our side: open_body decodes, read_body_line splits; an empty line result marks the end of the
// body.
Counts ours(const HttpClient& client, const std::string& url) {
  auto response = send_http_request(client, {url, std::nullopt, std::nullopt});
  if (!response) std::abort();
  auto reader = open_body(std::move(*response));
  if (!reader) std::abort();
  Counts counts;
  for (;;) {
    const auto line = read_body_line(*reader);
    if (!line) std::abort();
    if (!*line) return counts;
    ++counts.lines;
    counts.bytes += (*line)->size();
  }
}

// Wall-clock seconds: the loopback server's threads are part of each transfer.
double seconds_of(auto work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

HttpClient bench_client() {
  HttpClientOptions options;
  // No environment variable reaches the client, so no proxy setting comes from outside, as with
  // the reference.
  options.environment = [](const char*) { return std::optional<std::string>(); };
  return new_http_client(options);
}

// The reported time is ours; ratio above 1 means ours was slower than libcurl.
void report(benchmark::State& state, double ours_seconds, double reference_seconds) {
  state.SetIterationTime(ours_seconds);
  state.counters["ours_ms"] = ours_seconds * 1e3;
  state.counters["reference_ms"] = reference_seconds * 1e3;
  state.counters["ratio"] = ours_seconds / reference_seconds;
}

void body_bench(benchmark::State& state, const std::string& url, bool zstd_body) {
  const HttpClient client = bench_client();
  Reference reference;
  for (auto _ : state) {
    std::vector<double> ours_times;
    std::vector<double> reference_times;
    // A first round of each warms the connections, the server and the caches untimed.
    Counts ours_counts = ours(client, url);
    Counts reference_counts = reference.run(url, zstd_body);
    for (int round = 0; round < kRounds; ++round) {
      // Ours and the reference alternate within each round, so a slow stretch of the machine hits
      // both.
      ours_times.push_back(seconds_of([&] { ours_counts = ours(client, url); }));
      reference_times.push_back(
          seconds_of([&] { reference_counts = reference.run(url, zstd_body); }));
    }
    if (ours_counts != reference_counts) {
      state.SkipWithError("the two readers saw different lines");
      return;
    }
    report(state, median(ours_times), median(reference_times));
    state.counters["lines"] = static_cast<double>(ours_counts.lines);
  }
}

void small_requests_bench(benchmark::State& state, const std::string& url) {
  constexpr int kRequests = 1000;
  const HttpClient client = bench_client();
  Reference reference;
  const auto ours_batch = [&] {
    for (int i = 0; i < kRequests; ++i) {
      auto response = send_http_request(client, {url, std::nullopt, std::nullopt});
      // Each response is read whole under the application's page limit; a failure aborts.
      if (!response || !read_body_text(std::move(*response), kTextLimit)) std::abort();
    }
  };
  const auto reference_batch = [&] {
    // zstd_body false: the small body goes straight through split.
    for (int i = 0; i < kRequests; ++i) reference.run(url, false);
  };
  for (auto _ : state) {
    ours_batch();  // warm: connection, agent and pooled handle in place
    reference_batch();
    std::vector<double> ours_times;
    std::vector<double> reference_times;
    for (int round = 0; round < kRounds; ++round) {
      ours_times.push_back(seconds_of(ours_batch));
      reference_times.push_back(seconds_of(reference_batch));
    }
    report(state, median(ours_times), median(reference_times));
  }
}

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
  using namespace kestrune;
  benchmark::Initialize(&argc, argv);
  // Must come before any Reference creates an easy handle.
  curl_global_init(CURL_GLOBAL_DEFAULT);

  const std::string plain = json_lines();
  const std::string gzipped = testing::deflated(plain, 15 + 16, 1);
  const std::string compressed = zstd(plain);
  testing::LoopbackServer server;
  serve(server, "/plain", plain, false);
  serve(server, "/gzip", gzipped, true);
  // Served without Content-Encoding; the reference decodes it because of the zstd_body flag passed
  // at 889.
  serve(server, "/zstd", compressed, false);
  server.server().Get("/small", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"ok\":true}", "application/octet-stream");
  });
  // Starts only after every route is registered.
  server.start();

  // wire is the size sent for each body, reported in MiB next to the timings.
  const auto body = [&](const char* name, const char* path, bool zstd_body, std::size_t wire) {
    benchmark::RegisterBenchmark(name,
                                 [&server, path, zstd_body, wire](benchmark::State& state) {
                                   body_bench(state, server.url(path), zstd_body);
                                   state.counters["wire_MiB"] =
                                       static_cast<double>(wire) / (1 << 20);
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  };
  body("body_256MiB_plain", "/plain", false, plain.size());
  body("body_256MiB_gzip", "/gzip", false, gzipped.size());
  body("body_256MiB_zstd", "/zstd", true, compressed.size());
  benchmark::RegisterBenchmark(
      "small_requests_1000_warm",
      [&server](benchmark::State& state) { small_requests_bench(state, server.url("/small")); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);

  // The bodies, the server and the registered benchmarks all live in main's scope until this
  // returns.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
