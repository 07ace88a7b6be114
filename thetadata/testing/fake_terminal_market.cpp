/*
 * Generates the synthetic market once and answers which snapshots and contracts a BarWindow
 * selects. The constructor keeps the generated snapshots and collects each distinct expiry. bars
 * filters snapshots by day range and minute grid, and both contract queries build on its result.
 * Contracts come back as QuoteRef indices into snapshots_, so callers resolve them against
 * snapshots() of the same object.
 */
#include "thetadata/testing/fake_terminal_market.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/synth.hpp"

namespace kestrune::testing {
namespace {

// A minute is selected when it lies inside the inclusive range and its offset from the start is a
// multiple of the interval; an interval of 0 acts as 1. With start 570 and interval 5, minute 575
// passes and 573 fails.
bool on_grid(const BarWindow& window, std::uint32_t minute) {
  if (minute < window.start_minute || minute > window.end_minute) return false;
  return (minute - window.start_minute) % std::max<std::uint32_t>(window.interval, 1) == 0;
}

}  // namespace

FakeTerminalMarket::FakeTerminalMarket(const SynthConfig& config)
    : snapshots_(generate_synthetic_market(config)) {
  // Every bar of a day lists the same contracts: the day's first bar names its expiries.
  for (std::size_t i = 0; i < snapshots_.size(); ++i) {
    if (i > 0 && snapshots_[i].day == snapshots_[i - 1].day) continue;
    for (const OptionQuote& quote : snapshots_[i].quotes) expirations_.push_back(quote.expiry);
  }
  std::ranges::sort(expirations_);
  // Sorting first lets unique drop every duplicate, which leaves each expiry once, in ascending
  // order.
  expirations_.erase(std::ranges::unique(expirations_).begin(), expirations_.end());
}

std::vector<std::uint32_t> FakeTerminalMarket::bars(const BarWindow& window) const {
  std::vector<std::uint32_t> selected;
  for (std::uint32_t i = 0; i < snapshots_.size(); ++i) {
    const ChainSnapshot& snapshot = snapshots_[i];
    if (snapshot.day < window.first_day || snapshot.day > window.last_day) continue;
    if (on_grid(window, snapshot.minute)) selected.push_back(i);
  }
  return selected;
}

std::vector<ContractTicks> FakeTerminalMarket::day_contracts(const BarWindow& window,
                                                             std::uint64_t max_dte) const {
  const std::vector<std::uint32_t> selected = bars(window);
  std::vector<ContractTicks> contracts;
  if (selected.empty()) return contracts;
  // The contract list and each quote index q come from the first selected bar and are reused for
  // every later bar. That holds only while all selected bars list the same quotes in the same
  // order, as they do within one day.
  const ChainSnapshot& first = snapshots_[selected.front()];
  for (std::uint32_t q = 0; q < first.quotes.size(); ++q) {
    const OptionQuote& quote = first.quotes[q];
    // Days to expiry are the expiry minus the first bar's day. With max_dte 2, an expiry 3 days
    // out is skipped and one 2 days out is kept.
    if (quote.expiry - std::int64_t{first.day} > static_cast<std::int64_t>(max_dte)) continue;
    ContractTicks contract{quote.expiry, quote.strike, quote.right, {}};
    contract.ticks.reserve(selected.size());
    for (std::uint32_t bar : selected) contract.ticks.push_back({bar, q});
    contracts.push_back(std::move(contract));
  }
  return contracts;
}

std::vector<ContractTicks> FakeTerminalMarket::expiration_contracts(const BarWindow& window,
                                                                    std::int64_t expiration) const {
  // The map is keyed by strike, then right, so results come out in that order whatever order the
  // snapshots list quotes in. Each contract's ticks grow in bar order because bars are scanned in
  // time order.
  std::map<std::pair<double, OptionType>, ContractTicks> by_contract;
  for (std::uint32_t bar : bars(window)) {
    const QuoteList& quotes = snapshots_[bar].quotes;
    for (std::uint32_t q = 0; q < quotes.size(); ++q) {
      if (quotes[q].expiry != expiration) continue;
      ContractTicks& contract = by_contract[{quotes[q].strike, quotes[q].right}];
      contract.expiry = quotes[q].expiry;
      contract.strike = quotes[q].strike;
      contract.right = quotes[q].right;
      contract.ticks.push_back({bar, q});
    }
  }
  std::vector<ContractTicks> contracts;
  contracts.reserve(by_contract.size());
  for (auto& [key, contract] : by_contract) contracts.push_back(std::move(contract));
  return contracts;
}

}  // namespace kestrune::testing
