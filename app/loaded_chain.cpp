#include "app/loaded_chain.hpp"

#include <unordered_set>
#include <utility>

namespace kestrune {

LoadedChain make_loaded_chain(std::string option_root, std::string underlying,
                              std::vector<ChainSnapshot> snapshots, LoadReport report) {
  LoadedChainSummary summary;
  summary.option_root = std::move(option_root);
  summary.underlying = std::move(underlying);
  summary.source = std::move(report);
  // The cache yields a snapshot's quotes grouped by expiry, so a quote is looked up in the set
  // only when its expiry differs from the quote before it.
  std::unordered_set<std::int32_t> expiries;
  for (const ChainSnapshot& snapshot : snapshots) {
    summary.quotes += snapshot.quotes.size();
    const OptionQuote* previous = nullptr;
    for (const OptionQuote& quote : snapshot.quotes) {
      if (previous == nullptr || quote.expiry != previous->expiry) expiries.insert(quote.expiry);
      previous = &quote;
    }
  }
  summary.bars = snapshots.size();
  summary.expiries = expiries.size();
  if (!snapshots.empty()) {
    summary.first = Timestamp{snapshots.front().day, snapshots.front().minute};
    summary.last = Timestamp{snapshots.back().day, snapshots.back().minute};
    summary.spot = snapshots.back().spot;
  }
  return LoadedChain{
      std::move(summary),
      std::make_shared<const std::vector<ChainSnapshot>>(std::move(snapshots)),
  };
}

}  // namespace kestrune
