#pragma once
// The data source over a ThetaData Terminal on this machine. One per load, built when the load
// starts and only read after; `fetch` runs on several day threads at once.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "engine/chain.hpp"
#include "engine/chain_request.hpp"
#include "engine/sleep_for.hpp"
#include "engine/source.hpp"
#include "feed/http_client.hpp"
#include "thetadata/terminal_endpoints.hpp"
#include "thetadata/terminal_error.hpp"

namespace kestrune {

// Bars of the session times the days of the expiry horizon (the day itself included), in
// 64 bits. A request of at most 1500 is small: one request per day, eight days at once.
std::uint64_t terminal_request_size(const ChainRequest& request);
bool is_small_terminal_request(const ChainRequest& request);

class ThetaFetcher {
 public:
  // `base_url` is "http://127.0.0.1:{port}"; retry waits go through `sleep`.
  ThetaFetcher(std::string base_url, TerminalVersion version, HttpClient client, SleepFor sleep);

  // Theta with this Terminal's version.
  Source pulled_from() const;
  // The snapshots of the request's days from the Terminal's quotes and prices.
  std::expected<std::vector<ChainSnapshot>, TerminalError> fetch(const ChainRequest& request) const;
  // The request unchanged: the cache fills the series of the requested interval.
  ChainRequest served_request(const ChainRequest& request) const;
  // Never refuses.
  std::optional<TerminalError> check_missing_days(std::uint64_t missing_days) const;
  // 8 for a small request, 1 for a large one.
  std::uint64_t parallel_days(const ChainRequest& served) const;

 private:
  TerminalConnection terminal_;
  SleepFor sleep_;
};

}  // namespace kestrune
