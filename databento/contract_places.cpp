#include "databento/contract_places.hpp"

#include <algorithm>
#include <bit>

namespace kestrune {

ContractPlaces::ContractPlaces(std::span<const ContractKey> contracts) {
  const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, 2 * contracts.size()));
  slots_.resize(capacity);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
  for (std::size_t place = 0; place < contracts.size(); ++place) {
    const ContractKey& key = contracts[place];
    std::size_t at = slot_of(key.expiry, key.strike);
    while (slots_[at].place != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = Slot{key.strike, key.expiry, static_cast<std::uint32_t>(place + 1)};
  }
}

std::size_t ContractPlaces::slot_of(std::int32_t expiry, double strike) const {
  const std::uint64_t key = std::bit_cast<std::uint64_t>(strike) ^
                            static_cast<std::uint64_t>(static_cast<std::uint32_t>(expiry)) << 7;
  // Fibonacci hashing spreads the strikes' low-entropy bits into the top ones.
  return static_cast<std::size_t>(((key ^ key >> 29) * 0x9E3779B97F4A7C15ull) >> shift_);
}

std::uint32_t ContractPlaces::find(std::int32_t expiry, double strike) const {
  for (std::size_t at = slot_of(expiry, strike);; at = (at + 1) & (slots_.size() - 1)) {
    const Slot& slot = slots_[at];
    if (slot.place != 0 && slot.expiry == expiry &&
        std::bit_cast<std::uint64_t>(slot.strike) == std::bit_cast<std::uint64_t>(strike)) {
      return slot.place - 1;
    }
  }
}

}  // namespace kestrune
