#include "engine/quote_deltas.hpp"

#include <algorithm>
#include <bit>
#include <functional>

#include <sys/mman.h>

#include "engine/fill.hpp"
#include "engine/pricing.hpp"

namespace kestrune {
namespace {

// Signalling-NaN patterns: arithmetic only ever yields quiet NaNs, so no solved delta has them.
constexpr std::uint64_t kUnsolved = 0x7ff4'0000'0000'0001;
constexpr std::uint64_t kNoVolatility = 0x7ff4'0000'0000'0002;
constexpr std::uint64_t kSolving = 0x7ff4'0000'0000'0003;

// A slot holds its state XOR kUnsolved, so that zero-filled memory reads as unsolved. The slot
// holds the answer itself, so relaxed order suffices: its readers read nothing else it guards.
using SlotRef = std::atomic_ref<std::uint64_t>;

std::uint64_t load(std::uint64_t& slot) {
  return SlotRef(slot).load(std::memory_order_relaxed) ^ kUnsolved;
}

void store(std::uint64_t& slot, std::uint64_t state) {
  SlotRef(slot).store(state ^ kUnsolved, std::memory_order_relaxed);
}

bool replace(std::uint64_t& slot, std::uint64_t from, std::uint64_t to) {
  std::uint64_t expected = from ^ kUnsolved;
  return SlotRef(slot).compare_exchange_strong(expected, to ^ kUnsolved, std::memory_order_relaxed);
}

// Row marks; a made row is marked with its offset + kRowOffset.
constexpr std::uint64_t kRowMaking = 1;
constexpr std::uint64_t kRowNotKept = 2;
constexpr std::uint64_t kRowOffset = 3;

std::uint64_t pack(std::optional<double> delta) {
  return delta ? std::bit_cast<std::uint64_t>(*delta) : kNoVolatility;
}

std::optional<double> unpack(std::uint64_t state) {
  if (state == kNoVolatility) return std::nullopt;
  return std::bit_cast<double>(state);
}

// The answer of a slot another thread has claimed. A solve takes well under a microsecond, so
// the claimer is given about that long; one that lost its core is not waited for, the quote is
// solved here as well (to the same bits).
std::optional<double> settle(std::uint64_t& slot, const OptionQuote& quote,
                             const ChainSnapshot& snapshot, double years_to_expiry) {
  for (int spin = 0; spin < 64; ++spin) {
    const std::uint64_t state = load(slot);
    if (state != kSolving) return unpack(state);
    __builtin_ia32_pause();
  }
  return quote_delta(quote, snapshot, years_to_expiry);
}

// Claims an unsolved slot and solves it; true when this thread did. A plain load comes first so
// that threads reading solved slots never take their cache lines exclusively.
bool claim_and_solve(std::uint64_t& slot, const OptionQuote& quote, const ChainSnapshot& snapshot,
                     double years_to_expiry) {
  if (load(slot) != kUnsolved || !replace(slot, kUnsolved, kSolving)) return false;
  store(slot, pack(quote_delta(quote, snapshot, years_to_expiry)));
  return true;
}

std::size_t quote_count(std::span<const ChainSnapshot> snapshots) {
  std::size_t count = 0;
  for (const ChainSnapshot& snapshot : snapshots) count += snapshot.quotes.size();
  return count;
}

// Rows are carved in the order of first use, so the pages touched are the first ones of the
// block, whatever snapshots they belong to. The block is mapped fresh (zero pages, faulted in only
// when touched) and asked for huge pages: a run that touches every bar of a year would otherwise
// take a page fault every 512 slots.
std::uint64_t* map_slots(std::size_t count) {
  if (count == 0) return nullptr;
  return static_cast<std::uint64_t*>(map_huge_pages(count * sizeof(std::uint64_t), 4096));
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

void QuoteDeltas::FreeSlots::operator()(std::uint64_t* slots) const {
  munmap(slots, count * sizeof(std::uint64_t));
}

// A block that cannot be had leaves every quote solved without being kept.
QuoteDeltas::QuoteDeltas(std::span<const ChainSnapshot> snapshots, std::size_t slot_budget)
    : snapshots_(snapshots),
      capacity_(std::min(slot_budget, quote_count(snapshots))),
      slots_(map_slots(capacity_), FreeSlots{capacity_}),
      rows_(std::make_unique<std::atomic<std::uint64_t>[]>(snapshots.size())) {
  if (slots_ == nullptr) capacity_ = 0;
}

// The first thread to use a snapshot marks its row as being made and carves it from the block;
// others wait the few instructions that takes.
std::uint64_t* QuoteDeltas::row(std::size_t snapshot_index) const {
  std::atomic<std::uint64_t>& mark = rows_[snapshot_index];
  std::uint64_t seen = mark.load(std::memory_order_acquire);
  if (seen == 0 && mark.compare_exchange_strong(seen, kRowMaking, std::memory_order_acquire)) {
    const std::size_t quotes = snapshots_[snapshot_index].quotes.size();
    std::size_t offset = used_.load(std::memory_order_relaxed);
    do {
      if (capacity_ - offset < quotes) {
        mark.store(kRowNotKept, std::memory_order_release);
        return nullptr;
      }
    } while (!used_.compare_exchange_weak(offset, offset + quotes, std::memory_order_relaxed));
    mark.store(offset + kRowOffset, std::memory_order_release);
    return slots_.get() + offset;
  }
  while (seen == kRowMaking) {
    __builtin_ia32_pause();
    seen = mark.load(std::memory_order_acquire);
  }
  if (seen == kRowNotKept) return nullptr;
  return slots_.get() + (seen - kRowOffset);
}

std::uint64_t* QuoteDeltas::kept_row(const ChainSnapshot& snapshot) const {
  const std::less<const ChainSnapshot*> before;
  if (before(&snapshot, snapshots_.data()) ||
      !before(&snapshot, snapshots_.data() + snapshots_.size())) {
    return nullptr;
  }
  return row(static_cast<std::size_t>(&snapshot - snapshots_.data()));
}

std::optional<double> QuoteDeltas::delta(const ChainSnapshot& snapshot, const OptionQuote& quote,
                                         double years_to_expiry) const {
  std::uint64_t* slots = kept_row(snapshot);
  if (slots == nullptr) return quote_delta(quote, snapshot, years_to_expiry);
  std::uint64_t& slot = slots[static_cast<std::size_t>(&quote - snapshot.quotes.data())];
  claim_and_solve(slot, quote, snapshot, years_to_expiry);
  return settle(slot, quote, snapshot, years_to_expiry);
}

void QuoteDeltas::solve_group(const ChainSnapshot& snapshot, std::int32_t expiry, OptionType right,
                              double years_to_expiry) const {
  std::uint64_t* slots = kept_row(snapshot);
  if (slots == nullptr) return;
  const std::size_t count = snapshot.quotes.size();
  bool others_solving = false;
  for (std::size_t q = 0; q < count; ++q) {
    const OptionQuote& quote = snapshot.quotes[q];
    if (quote.expiry != expiry || quote.right != right) continue;
    if (!claim_and_solve(slots[q], quote, snapshot, years_to_expiry)) {
      others_solving = others_solving || load(slots[q]) == kSolving;
    }
  }
  if (!others_solving) return;
  for (std::size_t q = 0; q < count; ++q) {
    const OptionQuote& quote = snapshot.quotes[q];
    if (quote.expiry != expiry || quote.right != right || load(slots[q]) != kSolving) continue;
    replace(slots[q], kSolving, pack(settle(slots[q], quote, snapshot, years_to_expiry)));
  }
}

}  // namespace kestrune
