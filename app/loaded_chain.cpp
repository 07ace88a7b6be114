#include "app/loaded_chain.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "engine/parallel_points.hpp"

namespace kestrune {
namespace {

// A year of quotes is hundreds of megabytes, so the snapshots are counted in pieces on the
// data-parallel pool, each piece into a set of its own. The cache yields a snapshot's quotes
// grouped by expiry, so a quote is looked up only when its expiry differs from the one before.
std::uint64_t distinct_expiries(const std::vector<ChainSnapshot>& snapshots) {
  constexpr std::uint64_t kPieces = 64;
  const std::uint64_t pieces = std::min<std::uint64_t>(kPieces, snapshots.size());
  std::vector<std::unordered_set<std::int32_t>> found(pieces);
  parallel_points(pieces, 0, [&](std::uint64_t piece) {
    const std::size_t begin = snapshots.size() * piece / pieces;
    const std::size_t end = snapshots.size() * (piece + 1) / pieces;
    for (std::size_t i = begin; i < end; ++i) {
      const OptionQuote* previous = nullptr;
      for (const OptionQuote& quote : snapshots[i].quotes) {
        if (previous == nullptr || quote.expiry != previous->expiry) {
          found[piece].insert(quote.expiry);
        }
        previous = &quote;
      }
    }
    return true;
  });
  std::unordered_set<std::int32_t> expiries;
  for (const std::unordered_set<std::int32_t>& piece : found) {
    expiries.insert(piece.begin(), piece.end());
  }
  return expiries.size();
}

}  // namespace

LoadedChain make_loaded_chain(std::string option_root, std::string underlying,
                              std::vector<ChainSnapshot> snapshots, LoadReport report) {
  LoadedChainSummary summary;
  summary.option_root = std::move(option_root);
  summary.underlying = std::move(underlying);
  summary.source = std::move(report);
  for (const ChainSnapshot& snapshot : snapshots) summary.quotes += snapshot.quotes.size();
  summary.bars = snapshots.size();
  summary.expiries = distinct_expiries(snapshots);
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
