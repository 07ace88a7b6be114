#pragma once
// The chain the last successful load left in memory, and the summary the page sees of it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/chain.hpp"
#include "engine/source.hpp"

namespace kestrune {

// What a load took from where. `pulled_from` is never the cache; absent when nothing was fetched.
struct LoadReport {
  std::optional<Source> pulled_from;
  std::uint64_t days_cached = 0;
  std::uint64_t days_pulled = 0;
  friend bool operator==(const LoadReport&, const LoadReport&) = default;
};

struct LoadedChainSummary {
  std::string option_root;
  std::string underlying;  // the symbol of the request's underlying
  std::uint64_t bars = 0;
  std::uint64_t quotes = 0;
  std::uint64_t expiries = 0;  // distinct expiry dates over all quotes
  std::optional<Timestamp> first;
  std::optional<Timestamp> last;
  std::optional<double> spot;  // the last snapshot's
  LoadReport source;
  friend bool operator==(const LoadedChainSummary&, const LoadedChainSummary&) = default;
};

using SnapshotList = std::shared_ptr<const std::vector<ChainSnapshot>>;

// Runs share the snapshot list and never copy it; it is freed when the last holder lets go.
struct LoadedChain {
  LoadedChainSummary summary;
  SnapshotList snapshots;
};

// The chain of these snapshots (in time order) with its counts, ends and spot.
LoadedChain make_loaded_chain(std::string option_root, std::string underlying,
                              std::vector<ChainSnapshot> snapshots, LoadReport report);

}  // namespace kestrune
