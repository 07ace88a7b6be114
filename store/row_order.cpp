#include "store/row_order.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <tuple>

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

}  // namespace

std::vector<std::uint32_t> day_row_order(std::span<const std::int32_t> expiry,
                                         std::span<const double> strike,
                                         std::span<const bool> is_call) {
  const std::size_t n = expiry.size();
  if (strike.size() != n || is_call.size() != n) throw std::logic_error("row columns differ");
  if (n > 0xFFFFFFFFu) throw std::length_error("a day of more than 2^32 rows");

  ContractIds ids;
  std::vector<std::uint32_t> rank(n);  // first the contract id of each row, then its rank
  for (std::size_t i = 0; i < n; ++i) {
    rank[i] = ids.id_of({expiry[i], std::bit_cast<std::uint64_t>(strike[i]), is_call[i]});
  }
  const std::vector<Contract>& contracts = ids.contracts();
  std::vector<std::uint32_t> by_key(contracts.size());
  for (std::uint32_t id = 0; id < by_key.size(); ++id) by_key[id] = id;
  std::sort(by_key.begin(), by_key.end(),
            [&](std::uint32_t a, std::uint32_t b) { return contracts[a] < contracts[b]; });
  std::vector<std::uint32_t> rank_of_id(contracts.size());
  for (std::uint32_t r = 0; r < by_key.size(); ++r) rank_of_id[by_key[r]] = r;

  // Counting sort, stable: starts[r] is where the rows of rank r begin.
  std::vector<std::uint32_t> starts(contracts.size() + 1, 0);
  for (std::uint32_t& r : rank) {
    r = rank_of_id[r];
    ++starts[r + 1];
  }
  for (std::size_t r = 1; r < starts.size(); ++r) starts[r] += starts[r - 1];
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[starts[rank[i]]++] = static_cast<std::uint32_t>(i);
  return order;
}

}  // namespace kestrune
