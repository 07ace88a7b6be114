#pragma once
// A fake ThetaData Terminal on 127.0.0.1: a v3 and a v2 server on ephemeral ports, serving a
// generated market through the vendor's endpoints with validated queries (473 for a bad one,
// 472 where no data is selected, 404 for an unknown path). Tests script other answers, hold
// requests at gates, and read the request log and the most requests seen at once.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/source.hpp"
#include "engine/synth_config.hpp"
#include "feed/testing/loopback_server.hpp"
#include "thetadata/testing/fake_terminal_market.hpp"
#include "thetadata/testing/fake_terminal_pages.hpp"
#include "thetadata/testing/fake_terminal_query.hpp"

namespace kestrune::testing {

struct FakeTerminalOptions {
  SynthConfig market;
  std::string root = "SPXW";   // the option root that has quotes
  std::string symbol = "SPX";  // the underlying that has prices
  V3QuoteLayout v3_layout = V3QuoteLayout::grouped;
  bool v2_text_expirations = false;  // "20241108" instead of 20241108
  // Contracts per page of a v2 quote answer; later pages are named by absolute URLs
  // http://127.0.0.1:{port}/v2/page/{n}. 0: one page.
  std::size_t v2_contracts_per_page = 0;
  // Generated bodies are kept by request target, so repeated requests only serve.
  bool keep_bodies = false;
};

struct FakeReply {
  std::uint16_t status = 200;
  std::string body;
  // "application/json; charset=utf-8" is sent as it is; cpp-httplib compresses a body typed
  // exactly "application/json" or text/* for a client that accepts encodings.
  std::string content_type = "text/plain";
  bool cut = false;  // the length of the whole body is announced, half is sent, then it closes
};

// Answers the next `times` requests whose path is `path` and whose query contains `query_has`.
struct FakeRule {
  std::string path;
  std::string query_has;
  std::uint64_t times = 1;
  std::optional<FakeReply> reply;  // none: the normal answer
  std::shared_ptr<Gate> gate;      // waited at before answering
  std::chrono::milliseconds delay{0};
};

// One of the two servers.
class FakeTerminalServer {
 public:
  using Answer = std::function<FakeReply(const httplib::Request&)>;

  explicit FakeTerminalServer(Answer normal);
  FakeTerminalServer(const FakeTerminalServer&) = delete;
  FakeTerminalServer& operator=(const FakeTerminalServer&) = delete;

  std::uint16_t port() const { return server_.port(); }
  // "http://127.0.0.1:PORT"
  std::string base_url() const { return server_.url(""); }

  // Rules are tried in the order added; a spent rule is skipped.
  void add(FakeRule rule);
  // Status `status` with `body` for the next `times` requests to `path`.
  void answer(std::string path, std::uint16_t status, std::string body, std::uint64_t times = 1);

  // Path and query of every request, in arrival order.
  std::vector<std::string> targets() const;
  std::size_t in_flight() const;
  std::size_t peak_in_flight() const;
  // Returns once `count` requests are being answered at the same time.
  void wait_for_in_flight(std::size_t count) const;

  void stop() { server_.stop(); }

 private:
  void handle(const httplib::Request& request, httplib::Response& response);
  std::optional<FakeRule> take_rule(const httplib::Request& request);

  Answer normal_;
  LoopbackServer server_;
  mutable std::mutex lock_;
  mutable std::condition_variable in_flight_changed_;
  std::vector<FakeRule> rules_;
  std::size_t in_flight_ = 0;
  std::size_t peak_in_flight_ = 0;
};

class FakeTerminal {
 public:
  explicit FakeTerminal(FakeTerminalOptions options = {});
  ~FakeTerminal();
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  FakeTerminalServer& v3() { return *v3_; }
  FakeTerminalServer& v2() { return *v2_; }
  FakeTerminalServer& server(TerminalVersion version) {
    return version == TerminalVersion::v3 ? v3() : v2();
  }
  const FakeTerminalMarket& market() const { return market_; }
  const FakeTerminalOptions& options() const { return options_; }

 private:
  FakeReply v3_answer(const httplib::Request& request);
  FakeReply v2_answer(const httplib::Request& request);
  FakeReply v2_quotes(const ExpirationQuotesQuery& query);
  // The reply kept for this target, or `make`'s reply (kept when bodies are kept).
  template <class Make>
  FakeReply kept(const httplib::Request& request, Make make);

  FakeTerminalOptions options_;
  FakeTerminalMarket market_;
  std::mutex lock_;
  std::map<std::string, FakeReply> kept_replies_;
  std::map<std::uint64_t, std::string> v2_pages_;
  std::uint64_t next_v2_page_ = 1;
  std::unique_ptr<FakeTerminalServer> v3_;
  std::unique_ptr<FakeTerminalServer> v2_;
};

}  // namespace kestrune::testing
