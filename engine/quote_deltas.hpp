#pragma once
// The delta that strike selection solves for a quote, kept for every run over the same snapshot
// list: a sweep's grid points choose legs at the same bars, so each quote's implied volatility
// is solved once for the whole sweep instead of once per run.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/chain.hpp"

namespace kestrune {

// The delta of `quote` at `snapshot`, from the volatility its mid implies; none when no
// volatility fits. years_to_expiry must be above 0.
std::optional<double> quote_delta(const OptionQuote& quote, const ChainSnapshot& snapshot,
                                  double years_to_expiry);

// A memo of quote_delta over one snapshot list, filled on demand from any number of threads.
// It answers exactly what quote_delta answers, bit for bit: two threads that solve the same
// quote store the same bits. Rows are made per snapshot on first use, up to a memory budget;
// past it, quotes are solved without being kept.
class QuoteDeltas {
 public:
  explicit QuoteDeltas(std::span<const ChainSnapshot> snapshots);
  QuoteDeltas(const QuoteDeltas&) = delete;
  QuoteDeltas& operator=(const QuoteDeltas&) = delete;
  ~QuoteDeltas();

  // `quote` is an element of `snapshot`, and years_to_expiry the snapshot's time to its expiry,
  // as quote_delta takes them. Only snapshots of the list given at construction are kept.
  std::optional<double> delta(const ChainSnapshot& snapshot, const OptionQuote& quote,
                              double years_to_expiry) const;

 private:
  using Slot = std::atomic<std::uint64_t>;
  Slot* row(std::size_t snapshot_index) const;

  std::span<const ChainSnapshot> snapshots_;
  std::unique_ptr<std::atomic<Slot*>[]> rows_;
  mutable std::atomic<std::size_t> slots_left_;
};

}  // namespace kestrune
