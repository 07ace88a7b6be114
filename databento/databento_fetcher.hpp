#pragma once
// The Databento source: fetches the days of an option chain from the historical service. For
// each day it asks for the root's definitions from local midnight to local midnight, keeps the
// contracts the request wants, asks for their one-minute best bids and offers over the session,
// derives each minute's underlying price from put-call parity, and assembles the snapshots.
//
// Immutable once built: `fetch` may run on several day threads at once, every piece of its
// working data local to the call. Failures are DatabentoErrors; nothing of a failed call is
// kept.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "databento/databento_error.hpp"
#include "databento/databento_service.hpp"
#include "engine/chain.hpp"
#include "engine/chain_request.hpp"
#include "engine/sleep_for.hpp"
#include "engine/source.hpp"
#include "feed/http_client.hpp"

namespace kestrune {

class DatabentoFetcher {
 public:
  // A fresh HTTP client (the proxy environment is read now) and real sleeps. The key is used
  // as given; `base_url` has no trailing slash.
  DatabentoFetcher(std::string key, std::string base_url, std::string dataset);
  // The same with the client and the retry sleep supplied.
  DatabentoFetcher(std::string key, std::string base_url, std::string dataset, HttpClient client,
                   SleepFor sleep);

  Source pulled_from() const;
  std::expected<std::vector<ChainSnapshot>, DatabentoError> fetch(
      const ChainRequest& request) const;
  ChainRequest served_request(const ChainRequest& request) const;
  // Always goes on.
  std::optional<DatabentoError> check_missing_days(std::uint64_t missing_days) const;
  std::uint64_t parallel_days(const ChainRequest& served) const;

  const std::string& key() const { return key_; }
  const std::string& base_url() const { return base_url_; }
  const std::string& dataset() const { return dataset_; }
  const HttpClient& client() const { return client_; }
  const SleepFor& sleep() const { return sleep_; }

 private:
  std::string key_;
  std::string base_url_;
  std::string dataset_;
  HttpClient client_;
  SleepFor sleep_;
};

}  // namespace kestrune
