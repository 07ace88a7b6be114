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

// About 128 MiB of kept deltas at most.
constexpr std::size_t kSlotBudget = std::size_t{16} << 20;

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

QuoteDeltas::QuoteDeltas(std::span<const ChainSnapshot> snapshots)
    : snapshots_(snapshots),
      rows_(std::make_unique<std::atomic<Slot*>[]>(snapshots.size())),
      slots_left_(kSlotBudget) {}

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

std::optional<double> QuoteDeltas::delta(const ChainSnapshot& snapshot, const OptionQuote& quote,
                                         double years_to_expiry) const {
  // A snapshot from another list is solved, not kept.
  const std::less<const ChainSnapshot*> before;
  if (before(&snapshot, snapshots_.data()) ||
      !before(&snapshot, snapshots_.data() + snapshots_.size())) {
    return quote_delta(quote, snapshot, years_to_expiry);
  }
  const auto snapshot_index = static_cast<std::size_t>(&snapshot - snapshots_.data());
  const auto quote_index = static_cast<std::size_t>(&quote - snapshot.quotes.data());
  Slot* slots = row(snapshot_index);
  if (slots == nullptr) return quote_delta(quote, snapshot, years_to_expiry);
  Slot& slot = slots[quote_index];
  const std::uint64_t kept = slot.load(std::memory_order_relaxed);
  if (kept == kNoVolatility) return std::nullopt;
  if (kept != kUnsolved) return std::bit_cast<double>(kept);
  const std::optional<double> solved = quote_delta(quote, snapshot, years_to_expiry);
  slot.store(solved ? std::bit_cast<std::uint64_t>(*solved) : kNoVolatility,
             std::memory_order_relaxed);
  return solved;
}

}  // namespace kestrune
