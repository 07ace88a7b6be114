#pragma once
// The generated market as the fake Terminal serves it: which bars and contracts a query
// selects. Contracts keep the market's order (expiry, strike, call before put), so rows read
// back from the fake assemble into the generated snapshots again.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/chain.hpp"
#include "engine/synth_config.hpp"

namespace kestrune::testing {

// Days from `first_day` to `last_day` and, inside each, the minutes from `start_minute` to
// `end_minute` (both ends included) that lie on the `interval` grid counted from the start.
struct BarWindow {
  std::int64_t first_day = 0;
  std::int64_t last_day = 0;
  std::uint32_t interval = 1;
  std::uint32_t start_minute = 0;
  std::uint32_t end_minute = 0;
};

// One quote of the market: its snapshot and its place in that snapshot's quotes.
struct QuoteRef {
  std::uint32_t snapshot = 0;
  std::uint32_t quote = 0;
};

// One contract and its quotes in (day, minute) order.
struct ContractTicks {
  std::int32_t expiry = 0;
  double strike = 0;
  OptionType right = OptionType::call;
  std::vector<QuoteRef> ticks;
};

class FakeTerminalMarket {
 public:
  explicit FakeTerminalMarket(const SynthConfig& config);

  const std::vector<ChainSnapshot>& snapshots() const { return snapshots_; }
  // Every expiry of the market, ascending, once each.
  const std::vector<std::int32_t>& expirations() const { return expirations_; }

  // The snapshots the window selects, in time order.
  std::vector<std::uint32_t> bars(const BarWindow& window) const;
  // Every contract of the window's one day expiring no later than `max_dte` days after it.
  std::vector<ContractTicks> day_contracts(const BarWindow& window, std::uint64_t max_dte) const;
  // The contracts of one expiration over the window, by strike, call before put.
  std::vector<ContractTicks> expiration_contracts(const BarWindow& window,
                                                  std::int64_t expiration) const;

 private:
  std::vector<ChainSnapshot> snapshots_;
  std::vector<std::int32_t> expirations_;
};

}  // namespace kestrune::testing
