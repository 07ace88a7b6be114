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
// It answers exactly what quote_delta answers, bit for bit. Each kept quote is solved once: the
// thread that claims it solves it, and a thread that needs a quote another is solving waits for
// it (briefly: past that it solves the quote too, to the same bits). A snapshot gets its row of
// slots on first use, carved from one zero-filled block of at most the budget (about 128 MiB,
// of which only the pages used are touched); past it, quotes are solved without being kept.
// Each memo maps its own block, so one made per run costs a few page faults, not a copy.
class QuoteDeltas {
 public:
  static constexpr std::size_t default_slot_budget = std::size_t{16} << 20;

  explicit QuoteDeltas(std::span<const ChainSnapshot> snapshots,
                       std::size_t slot_budget = default_slot_budget);
  QuoteDeltas(const QuoteDeltas&) = delete;
  QuoteDeltas& operator=(const QuoteDeltas&) = delete;

  // `quote` is an element of `snapshot`, and years_to_expiry the snapshot's time to its expiry,
  // as quote_delta takes them. Only snapshots of the list given at construction are kept.
  std::optional<double> delta(const ChainSnapshot& snapshot, const OptionQuote& quote,
                              double years_to_expiry) const;

  // Solves every quote of `expiry` and `right` at `snapshot` (years_to_expiry its time to that
  // expiry, above 0): those no thread has claimed are solved here, then those other threads
  // are solving are waited for. Strike selection asks for a whole group this way, so threads
  // at the same bar share its solves instead of repeating them. Keeps nothing past the budget.
  void solve_group(const ChainSnapshot& snapshot, std::int32_t expiry, OptionType right,
                   double years_to_expiry) const;

 private:
  struct FreeSlots {
    std::size_t count = 0;
    void operator()(std::uint64_t* slots) const;
  };

  std::uint64_t* row(std::size_t snapshot_index) const;
  // The row of a snapshot of the list, or none (another list, or past the budget).
  std::uint64_t* kept_row(const ChainSnapshot& snapshot) const;

  std::span<const ChainSnapshot> snapshots_;
  std::size_t capacity_ = 0;
  // Zero-filled, so every slot starts unsolved; read and written only through atomic_ref.
  std::unique_ptr<std::uint64_t[], FreeSlots> slots_;
  // Per snapshot: 0 before first use, then a mark or the row's offset in slots_ (see row()).
  std::unique_ptr<std::atomic<std::uint64_t>[]> rows_;
  mutable std::atomic<std::size_t> used_{0};
};

}  // namespace kestrune
