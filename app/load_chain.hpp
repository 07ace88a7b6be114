#pragma once
// load_chain: reads `source`, `request` and `onProgress`, chooses the load's data source, runs
// the chain loader with it on this pool job, and on success puts the loaded chain in place and
// answers its summary. An error or a cancel leaves the current chain as it was.

#include <expected>
#include <functional>
#include <memory>

#include "app/chain_fetcher.hpp"
#include "app/utc_clock.hpp"

namespace kestrune {

class CallContext;

// The data source of one load, or why there is none to be had; nullptr: the cache alone.
using FetcherChoice =
    std::function<std::expected<std::unique_ptr<ChainFetcher>, CommandError>(const Source&)>;

// The command's body over a given choice of source and clock. The source is chosen before
// the loader waits for load_lock and released after the loader has let it go, on every path.
void load_chain(CallContext& context, const FetcherChoice& choose, const UtcClock& clock);

}  // namespace kestrune
