#include "databento/parity_prices.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/quote_lookup.hpp"

namespace kestrune {
namespace {

constexpr double kNoMid = std::numeric_limits<double>::quiet_NaN();

bool gives_mid(const OptionQuote& quote) {
  return quote.ask > 0;
}

double mid_of(const OptionQuote& quote) {
  return (quote.ask + std::fmax(quote.bid, 0.0)) / 2;
}

// Which contracts have a call mid and which a put mid, one bit each.
class MidPresence {
 public:
  explicit MidPresence(std::size_t contracts)
      : words_((contracts + 63) / 64), bits_(2 * words_, 0) {}

  void mark(std::uint32_t contract, OptionType right) {
    const std::size_t side = right == OptionType::call ? 0 : words_;
    bits_[side + contract / 64] |= std::uint64_t{1} << (contract % 64);
  }

  bool paired(std::uint32_t contract) const {
    const std::uint64_t bit = std::uint64_t{1} << (contract % 64);
    return (bits_[contract / 64] & bit) && (bits_[words_ + contract / 64] & bit);
  }

  // The first contract in list order with both mids, or none.
  std::optional<std::uint32_t> first_paired() const {
    for (std::size_t w = 0; w < words_; ++w) {
      if (const std::uint64_t both = bits_[w] & bits_[words_ + w]) {
        return static_cast<std::uint32_t>(w * 64 + std::countr_zero(both));
      }
    }
    return std::nullopt;
  }

 private:
  std::size_t words_;
  std::vector<std::uint64_t> bits_;  // the calls' words, then the puts'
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

std::optional<double> minute_parity_price(std::int32_t date, std::uint16_t minute,
                                          std::span<const ContractKey> contracts,
                                          std::span<const OptionQuote> quotes,
                                          std::span<const std::uint32_t> contract_of, double rate,
                                          double dividend_yield) {
  MidPresence presence(contracts.size());
  for (std::size_t i = 0; i < quotes.size(); ++i) {
    if (gives_mid(quotes[i])) presence.mark(contract_of[i], quotes[i].right);
  }
  const auto first = presence.first_paired();
  if (!first) return std::nullopt;

  // The last mids of the earliest expiry's contracts, a call and a put each.
  const ExpiryRange range = expiry_range(contracts, *first);
  std::vector<double> mids(2 * (range.last - range.first), kNoMid);
  for (std::size_t i = 0; i < quotes.size(); ++i) {
    const std::uint32_t contract = contract_of[i];
    if (!gives_mid(quotes[i]) || contract < range.first || contract >= range.last) continue;
    const std::size_t side = quotes[i].right == OptionType::call ? 0 : 1;
    mids[2 * (contract - range.first) + side] = mid_of(quotes[i]);
  }

  // The first paired contract is *first: the smallest gap wins, the lowest strike on a tie.
  std::uint32_t best = *first;
  double best_gap = std::fabs(mids[2 * (best - range.first)] - mids[2 * (best - range.first) + 1]);
  for (std::uint32_t contract = best + 1; contract < range.last; ++contract) {
    if (!presence.paired(contract)) continue;
    const double* pair = &mids[2 * (contract - range.first)];
    const double gap = std::fabs(pair[0] - pair[1]);
    if (gap < best_gap) {
      best = contract;
      best_gap = gap;
    }
  }
  const double* pair = &mids[2 * (best - range.first)];
  const double price =
      parity_price(date, minute, contracts[best], pair[0], pair[1], rate, dividend_yield);
  if (!std::isfinite(price) || !(price > 0)) return std::nullopt;
  return price;
}

}  // namespace kestrune
