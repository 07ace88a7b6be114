#include "databento/parity_prices.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/quote_lookup.hpp"

namespace kestrune {
namespace {

constexpr std::size_t kMinutesPerDay = 1440;
constexpr std::uint16_t kNoSlot = std::numeric_limits<std::uint16_t>::max();
constexpr double kNoMid = std::numeric_limits<double>::quiet_NaN();

bool gives_mid(const QuoteRow& quote) {
  return quote.ask > 0 && quote.minute < kMinutesPerDay;
}

double mid_of(const QuoteRow& quote) {
  return (quote.ask + std::fmax(quote.bid, 0.0)) / 2;
}

// Which contracts have a call mid and which a put mid, per minute that has any, one bit each.
class MidPresence {
 public:
  explicit MidPresence(std::size_t contracts) : words_((contracts + 63) / 64) {
    slot_of_.fill(kNoSlot);
  }

  void mark(std::uint16_t minute, std::uint32_t contract, OptionType right) {
    std::uint16_t& slot = slot_of_[minute];
    if (slot == kNoSlot) {
      slot = static_cast<std::uint16_t>(minutes_.size());
      minutes_.push_back(minute);
      bits_.resize(bits_.size() + 2 * words_);
    }
    const std::size_t side = right == OptionType::call ? 0 : words_;
    bits_[slot * 2 * words_ + side + contract / 64] |= std::uint64_t{1} << (contract % 64);
  }

  std::uint16_t slot(std::uint16_t minute) const { return slot_of_[minute]; }
  std::size_t slots() const { return minutes_.size(); }
  std::uint16_t minute(std::size_t slot) const { return minutes_[slot]; }

  bool paired(std::size_t slot, std::uint32_t contract) const {
    const std::uint64_t* calls = &bits_[slot * 2 * words_];
    const std::uint64_t bit = std::uint64_t{1} << (contract % 64);
    return (calls[contract / 64] & bit) && (calls[words_ + contract / 64] & bit);
  }

  // The first contract in list order with both mids, or none.
  std::optional<std::uint32_t> first_paired(std::size_t slot) const {
    const std::uint64_t* calls = &bits_[slot * 2 * words_];
    const std::uint64_t* puts = calls + words_;
    for (std::size_t w = 0; w < words_; ++w) {
      if (const std::uint64_t both = calls[w] & puts[w]) {
        return static_cast<std::uint32_t>(w * 64 + std::countr_zero(both));
      }
    }
    return std::nullopt;
  }

 private:
  std::size_t words_;
  std::array<std::uint16_t, kMinutesPerDay> slot_of_;
  std::vector<std::uint16_t> minutes_;
  std::vector<std::uint64_t> bits_;
};

// The contracts of one expiry: [first, last) in list order.
struct ExpiryRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

ExpiryRange expiry_range(std::span<const ContractKey> contracts, std::uint32_t contract) {
  const std::int32_t expiry = contracts[contract].expiry;
  ExpiryRange range{contract, contract + 1};
  while (range.first > 0 && contracts[range.first - 1].expiry == expiry) --range.first;
  while (range.last < contracts.size() && contracts[range.last].expiry == expiry) ++range.last;
  return range;
}

double parity_price(std::int32_t date, std::uint16_t minute, const ContractKey& contract,
                    double call, double put, double rate, double dividend_yield) {
  const double t = std::fmax(0.0, time_to_expiry(contract.expiry, date, minute));
  return std::exp(dividend_yield * t) * (contract.strike * std::exp(-rate * t) + call - put);
}

}  // namespace

void append_parity_prices(std::int32_t date, std::span<const ContractKey> contracts,
                          std::span<const QuoteRow> quotes,
                          std::span<const std::uint32_t> contract_of, double rate,
                          double dividend_yield, std::vector<PriceRow>& prices) {
  MidPresence presence(contracts.size());
  for (std::size_t i = 0; i < quotes.size(); ++i) {
    if (gives_mid(quotes[i])) presence.mark(quotes[i].minute, contract_of[i], quotes[i].right);
  }

  // Each minute's chosen expiry, and the last mids of that expiry's contracts.
  std::vector<ExpiryRange> chosen(presence.slots());
  std::vector<std::size_t> mids_at(presence.slots() + 1, 0);
  for (std::size_t slot = 0; slot < presence.slots(); ++slot) {
    if (const auto first = presence.first_paired(slot))
      chosen[slot] = expiry_range(contracts, *first);
    mids_at[slot + 1] = mids_at[slot] + 2 * (chosen[slot].last - chosen[slot].first);
  }
  std::vector<double> mids(mids_at.back(), kNoMid);
  for (std::size_t i = 0; i < quotes.size(); ++i) {
    if (!gives_mid(quotes[i])) continue;
    const std::uint16_t slot = presence.slot(quotes[i].minute);
    const ExpiryRange range = chosen[slot];
    const std::uint32_t contract = contract_of[i];
    if (contract < range.first || contract >= range.last) continue;
    const std::size_t side = quotes[i].right == OptionType::call ? 0 : 1;
    mids[mids_at[slot] + 2 * (contract - range.first) + side] = mid_of(quotes[i]);
  }

  std::vector<std::size_t> order(presence.slots());
  for (std::size_t slot = 0; slot < order.size(); ++slot) order[slot] = slot;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return presence.minute(a) < presence.minute(b); });
  for (std::size_t slot : order) {
    const ExpiryRange range = chosen[slot];
    std::optional<std::uint32_t> best;
    double best_gap = 0;
    for (std::uint32_t contract = range.first; contract < range.last; ++contract) {
      if (!presence.paired(slot, contract)) continue;
      const double* pair = &mids[mids_at[slot] + 2 * (contract - range.first)];
      const double gap = std::fabs(pair[0] - pair[1]);
      if (!best || gap < best_gap) {
        best = contract;
        best_gap = gap;
      }
    }
    if (!best) continue;
    const double* pair = &mids[mids_at[slot] + 2 * (*best - range.first)];
    const std::uint16_t minute = presence.minute(slot);
    const double price =
        parity_price(date, minute, contracts[*best], pair[0], pair[1], rate, dividend_yield);
    if (std::isfinite(price) && price > 0) prices.push_back(PriceRow{date, minute, price});
  }
}

}  // namespace kestrune
