#include "engine/quote_deltas.hpp"

#include <bit>
#include <functional>

#include "engine/fill.hpp"
#include "engine/pricing.hpp"

namespace kestrune {
namespace {

// Signalling-NaN patterns: arithmetic only ever yields quiet NaNs, so no solved delta has them.
constexpr std::uint64_t kUnsolved = 0x7ff4'0000'0000'0001;
constexpr std::uint64_t kNoVolatility = 0x7ff4'0000'0000'0002;
constexpr std::uint64_t kSolving = 0x7ff4'0000'0000'0003;

using Slot = std::atomic<std::uint64_t>;

std::uint64_t pack(std::optional<double> delta) {
  return delta ? std::bit_cast<std::uint64_t>(*delta) : kNoVolatility;
}

std::optional<double> unpack(std::uint64_t kept) {
  if (kept == kNoVolatility) return std::nullopt;
  return std::bit_cast<double>(kept);
}

// The answer of a slot another thread has claimed. A solve takes well under a microsecond, so
// the claimer is given about that long; one that lost its core is not waited for, the quote is
// solved here as well (to the same bits).
std::optional<double> settle(Slot& slot, const OptionQuote& quote, const ChainSnapshot& snapshot,
                             double years_to_expiry) {
  for (int spin = 0; spin < 64; ++spin) {
    const std::uint64_t kept = slot.load(std::memory_order_relaxed);
    if (kept != kSolving) return unpack(kept);
    __builtin_ia32_pause();
  }
  return quote_delta(quote, snapshot, years_to_expiry);
}

// Claims an unsolved slot and solves it; true when this thread did. The slot holds the answer
// itself, so relaxed order suffices: its readers read nothing else it guards. A plain load comes
// first so that threads reading solved slots never take their cache lines exclusively.
bool claim_and_solve(Slot& slot, const OptionQuote& quote, const ChainSnapshot& snapshot,
                     double years_to_expiry) {
  std::uint64_t expected = slot.load(std::memory_order_relaxed);
  if (expected != kUnsolved ||
      !slot.compare_exchange_strong(expected, kSolving, std::memory_order_relaxed)) {
    return false;
  }
  const std::optional<double> solved = quote_delta(quote, snapshot, years_to_expiry);
  slot.store(pack(solved), std::memory_order_relaxed);
  return true;
}

}  // namespace

std::optional<double> quote_delta(const OptionQuote& quote, const ChainSnapshot& snapshot,
                                  double years_to_expiry) {
  const std::optional<double> sigma =
      implied_vol(quote.right, mid_price(quote), snapshot.spot, quote.strike, years_to_expiry,
                  snapshot.rate, snapshot.dividend_yield);
  if (!sigma) return std::nullopt;
  return option_greeks(quote.right, snapshot.spot, quote.strike, years_to_expiry, *sigma,
                       snapshot.rate, snapshot.dividend_yield)
      .delta;
}

QuoteDeltas::QuoteDeltas(std::span<const ChainSnapshot> snapshots, std::size_t slot_budget)
    : snapshots_(snapshots),
      rows_(std::make_unique<std::atomic<Slot*>[]>(snapshots.size())),
      slots_left_(slot_budget) {}

QuoteDeltas::~QuoteDeltas() {
  for (std::size_t i = 0; i < snapshots_.size(); ++i) delete[] rows_[i].load();
}

QuoteDeltas::Slot* QuoteDeltas::row(std::size_t snapshot_index) const {
  Slot* existing = rows_[snapshot_index].load(std::memory_order_acquire);
  if (existing != nullptr) return existing;
  const std::size_t quotes = snapshots_[snapshot_index].quotes.size();
  std::size_t left = slots_left_.load(std::memory_order_relaxed);
  do {
    if (left < quotes) return nullptr;
  } while (!slots_left_.compare_exchange_weak(left, left - quotes, std::memory_order_relaxed));
  Slot* made = new Slot[quotes];
  for (std::size_t q = 0; q < quotes; ++q) made[q].store(kUnsolved, std::memory_order_relaxed);
  // Publish the filled row; a thread that lost the race keeps the winner's and gives back its own.
  if (rows_[snapshot_index].compare_exchange_strong(existing, made, std::memory_order_acq_rel,
                                                    std::memory_order_acquire)) {
    return made;
  }
  delete[] made;
  slots_left_.fetch_add(quotes, std::memory_order_relaxed);
  return existing;
}

QuoteDeltas::Slot* QuoteDeltas::kept_row(const ChainSnapshot& snapshot) const {
  const std::less<const ChainSnapshot*> before;
  if (before(&snapshot, snapshots_.data()) ||
      !before(&snapshot, snapshots_.data() + snapshots_.size())) {
    return nullptr;
  }
  return row(static_cast<std::size_t>(&snapshot - snapshots_.data()));
}

std::optional<double> QuoteDeltas::delta(const ChainSnapshot& snapshot, const OptionQuote& quote,
                                         double years_to_expiry) const {
  Slot* slots = kept_row(snapshot);
  if (slots == nullptr) return quote_delta(quote, snapshot, years_to_expiry);
  Slot& slot = slots[static_cast<std::size_t>(&quote - snapshot.quotes.data())];
  claim_and_solve(slot, quote, snapshot, years_to_expiry);
  return settle(slot, quote, snapshot, years_to_expiry);
}

void QuoteDeltas::solve_group(const ChainSnapshot& snapshot, std::int32_t expiry, OptionType right,
                              double years_to_expiry) const {
  Slot* slots = kept_row(snapshot);
  if (slots == nullptr) return;
  const std::size_t count = snapshot.quotes.size();
  bool others_solving = false;
  for (std::size_t q = 0; q < count; ++q) {
    const OptionQuote& quote = snapshot.quotes[q];
    if (quote.expiry != expiry || quote.right != right) continue;
    if (!claim_and_solve(slots[q], quote, snapshot, years_to_expiry)) {
      others_solving = others_solving || slots[q].load(std::memory_order_relaxed) == kSolving;
    }
  }
  if (!others_solving) return;
  for (std::size_t q = 0; q < count; ++q) {
    const OptionQuote& quote = snapshot.quotes[q];
    if (quote.expiry != expiry || quote.right != right) continue;
    if (slots[q].load(std::memory_order_relaxed) != kSolving) continue;
    const std::optional<double> solved = settle(slots[q], quote, snapshot, years_to_expiry);
    std::uint64_t expected = kSolving;
    slots[q].compare_exchange_strong(expected, pack(solved), std::memory_order_relaxed);
  }
}

}  // namespace kestrune
