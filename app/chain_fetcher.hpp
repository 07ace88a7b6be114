#pragma once
// A market-data source as the chain loader sees it. The load_chain command owns one fetcher for
// one load and lends it to the loader and its day threads; nothing keeps it after the load.

#include <cstdint>
#include <expected>
#include <vector>

#include "app/command_error.hpp"
#include "engine/chain.hpp"
#include "engine/chain_request.hpp"
#include "engine/source.hpp"

namespace kestrune {

class ChainFetcher {
 public:
  virtual ~ChainFetcher() = default;

  // Where the fetched days came from; never the cache. Asked once, only when a day was pulled.
  virtual Source pulled_from() const = 0;

  // One day: `day_job` is the served request with start = end = that day. Called from several
  // day threads at once, hence const; every failure is the fetcher's own CommandError.
  virtual std::expected<std::vector<ChainSnapshot>, CommandError> fetch(
      const ChainRequest& day_job) const = 0;

  // The request as this source serves it. Only its interval, max_dte and session minutes
  // matter to the loader.
  virtual ChainRequest served_request(const ChainRequest& request) = 0;

  // Whether the source takes on this many missing days; asked even when the count is 0.
  virtual std::expected<void, CommandError> check_missing_days(std::uint64_t days) {
    static_cast<void>(days);
    return {};
  }

  // Days fetched at once; 0 counts as 1.
  virtual std::uint64_t parallel_days(const ChainRequest& served) = 0;
};

}  // namespace kestrune
