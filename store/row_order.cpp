#include "store/row_order.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace kestrune {
namespace {

struct Contract {
  std::int32_t expiry = 0;
  std::uint64_t strike_bits = 0;
  bool is_call = false;
  friend bool operator==(const Contract&, const Contract&) = default;
  friend bool operator<(const Contract& a, const Contract& b) {
    return std::tie(a.expiry, a.strike_bits, a.is_call) <
           std::tie(b.expiry, b.strike_bits, b.is_call);
  }
};

Contract contract_of(const OptionQuote& q) {
  return {q.expiry, std::bit_cast<std::uint64_t>(q.strike), q.right == OptionType::call};
}

std::uint64_t hash(const Contract& c) {
  std::uint64_t h = c.strike_bits ^ (std::uint64_t{static_cast<std::uint32_t>(c.expiry)} << 1) ^
                    std::uint64_t{c.is_call};
  // The finalizer of MurmurHash3: every input bit reaches the low bits the table uses.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// Numbers the distinct contracts in order of first appearance. Open addressing: a day holds
// some tens of thousands of contracts and millions of rows.
class ContractIds {
 public:
  std::uint32_t id_of(const Contract& c) {
    if (2 * (contracts_.size() + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash(c) & mask;; at = (at + 1) & mask) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) {
        contracts_.push_back(c);
        slots_[at] = static_cast<std::uint32_t>(contracts_.size());
        return slots_[at] - 1;
      }
      if (contracts_[slot - 1] == c) return slot - 1;
    }
  }

  const std::vector<Contract>& contracts() const { return contracts_; }

 private:
  void grow() {
    std::vector<std::uint32_t> slots(std::max<std::size_t>(1024, 2 * slots_.size()), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < contracts_.size(); ++id) {
      std::size_t at = hash(contracts_[id]) & mask;
      while (slots[at] != 0) at = (at + 1) & mask;
      slots[at] = id + 1;
    }
    slots_ = std::move(slots);
  }

  std::vector<std::uint32_t> slots_;  // id + 1, 0 when empty
  std::vector<Contract> contracts_;
};

// Calls visit(contract id) for every row in arrival order. A chain lists much the same
// contracts in much the same order minute after minute, shifted when strikes come and go, so
// a quote that matches the previous snapshot's quote at its place plus the last shift seen
// takes that one's id without a lookup.
template <class Visit>
void visit_contract_ids(std::span<const ChainSnapshot* const> snapshots, ContractIds& ids,
                        Visit visit) {
  std::vector<std::uint32_t> previous_ids;
  std::vector<std::uint32_t> current_ids;
  // Per contract id: 1 + the snapshot it was last seen in, and its place there.
  std::vector<std::uint32_t> seen_in;
  std::vector<std::uint32_t> seen_at;
  const QuoteList* previous = nullptr;
  std::int64_t shift = 0;
  for (std::uint32_t s = 0; s < snapshots.size(); ++s) {
    const QuoteList& quotes = snapshots[s]->quotes;
    current_ids.resize(quotes.size());
    for (std::uint32_t q = 0; q < quotes.size(); ++q) {
      const Contract contract = contract_of(quotes[q]);
      const std::int64_t guess = std::int64_t{q} + shift;
      std::uint32_t id;
      if (previous != nullptr && guess >= 0 && guess < std::ssize(*previous) &&
          contract_of((*previous)[guess]) == contract) {
        id = previous_ids[guess];
      } else {
        id = ids.id_of(contract);
        if (id == seen_in.size()) {
          seen_in.push_back(0);
          seen_at.push_back(0);
        } else if (seen_in[id] == s) {  // listed in the previous snapshot
          shift = std::int64_t{seen_at[id]} - q;
        }
      }
      seen_in[id] = s + 1;
      seen_at[id] = q;
      current_ids[q] = id;
      visit(id);
    }
    std::swap(previous_ids, current_ids);
    previous = &quotes;
  }
}

}  // namespace

RowOrder day_row_order(std::span<const ChainSnapshot* const> snapshots) {
  std::uint64_t n = 0;
  for (const ChainSnapshot* s : snapshots) n += s->quotes.size();
  if (n > 0xFFFFFFFFu) {
    throw std::length_error("a day of more than 2^32 rows");
  }

  // Count the rows of each contract, then rank the contracts by key.
  ContractIds ids;
  std::vector<std::uint32_t> rows_of_id;
  visit_contract_ids(snapshots, ids, [&](std::uint32_t id) {
    if (id == rows_of_id.size()) rows_of_id.push_back(0);
    ++rows_of_id[id];
  });
  const std::vector<Contract>& contracts = ids.contracts();
  std::vector<std::uint32_t> by_key(contracts.size());
  for (std::uint32_t id = 0; id < by_key.size(); ++id) by_key[id] = id;
  std::sort(by_key.begin(), by_key.end(),
            [&](std::uint32_t a, std::uint32_t b) { return contracts[a] < contracts[b]; });

  // Where each contract's rows begin; then place every row, in arrival order.
  std::vector<std::uint32_t> next_of_id(contracts.size());
  std::uint32_t start = 0;
  for (const std::uint32_t id : by_key) {
    next_of_id[id] = start;
    start += rows_of_id[id];
  }
  RowOrder order{std::make_unique_for_overwrite<std::uint32_t[]>(n), n};
  std::uint32_t row = 0;
  visit_contract_ids(snapshots, ids,
                     [&](std::uint32_t id) { order.rows[next_of_id[id]++] = row++; });
  return order;
}

}  // namespace kestrune
