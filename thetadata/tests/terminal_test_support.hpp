#pragma once
// What the Terminal client's tests share: a sleeper that records instead of sleeping, a
// loopback port nothing listens on, requests over the fake's generated market, and short ways
// to name the fake's endpoints.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/chain_request.hpp"
#include "engine/sleep_for.hpp"
#include "feed/testing/loopback_ports.hpp"
#include "thetadata/terminal_endpoints.hpp"
#include "thetadata/testing/fake_terminal.hpp"

namespace kestrune::testing {

// The waits asked for, in whole seconds, from any thread.
class SleepLog {
 public:
  SleepFor sleeper() {
    return [this](std::chrono::milliseconds wait) {
      const std::lock_guard guard(lock_);
      seconds_.push_back(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
    };
  }
  std::vector<std::int64_t> seconds() const {
    const std::lock_guard guard(lock_);
    return seconds_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::int64_t> seconds_;
};

inline TerminalConnection connection_to(const FakeTerminalServer& server, TerminalVersion version) {
  return {server.base_url(), new_http_client(), version};
}

// One day of the fake's market at its own bar interval, the whole session, with the market's
// rate and dividend yield.
inline ChainRequest market_request(const FakeTerminal& terminal, std::int32_t day,
                                   std::uint32_t max_dte) {
  const SynthConfig& market = terminal.options().market;
  ChainRequest request;
  request.option_root = terminal.options().root;
  request.underlying = {Underlying::Kind::index, terminal.options().symbol};
  request.start = day;
  request.end = day;
  request.interval_minutes = market.bar_minutes;
  request.max_dte = max_dte;
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  request.rate = market.rate;
  request.dividend_yield = market.dividend_yield;
  return request;
}

// The generated snapshots of the request's days, cut to its expiry horizon.
inline std::vector<ChainSnapshot> expected_snapshots(const FakeTerminal& terminal,
                                                     const ChainRequest& request) {
  std::vector<ChainSnapshot> expected;
  for (const ChainSnapshot& snapshot : terminal.market().snapshots()) {
    if (snapshot.day < request.start || snapshot.day > request.end) continue;
    ChainSnapshot cut = snapshot;
    std::erase_if(cut.quotes, [&](const OptionQuote& quote) {
      return quote.expiry - std::int64_t{snapshot.day} > std::int64_t{request.max_dte};
    });
    expected.push_back(std::move(cut));
  }
  return expected;
}

// A v2 body whose header names `next_page` (written as given: "null", "", a URL).
inline std::string v2_body(std::string_view next_page_member) {
  return R"({"header":{"id":1,"latency_ms":0,"error_type":"null","error_msg":"null",)" +
         std::string(next_page_member) + R"(,"format":[]},"response":[]})";
}

inline FakeRule json_page(std::string path, std::string body, std::uint64_t times = 1) {
  return {std::move(path),
          "",
          times,
          FakeReply{200, std::move(body), "application/json; charset=utf-8", false},
          {},
          {}};
}

}  // namespace kestrune::testing
