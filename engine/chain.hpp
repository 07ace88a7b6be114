#pragma once
// The market records every library shares. Besides the standard library it needs only the
// allocator beside it: the feeds, the day cache and the command layer include it without pulling
// in the engine.

#include <cstdint>
#include <vector>

#include "engine/bulk_allocator.hpp"

namespace kestrune {

enum class OptionType : std::uint8_t { call = 0, put = 1 };
enum class Side : std::uint8_t { long_ = 0, short_ = 1 };

// A bar's place in time: a day number since 1970-01-01 and a minute of the day, US Eastern.
struct Timestamp {
  std::int32_t date = 0;
  std::uint16_t minute_et = 0;
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// One quote of one contract; prices per unit of the underlying.
struct OptionQuote {
  double strike = 0;
  double bid = 0;
  double ask = 0;
  std::int32_t expiry = 0;
  OptionType right = OptionType::call;
  friend bool operator==(const OptionQuote&, const OptionQuote&) = default;
};

// A snapshot's quotes. A market holds millions of them, so they live on huge pages.
using QuoteList = std::vector<OptionQuote, BulkAllocator<OptionQuote>>;

// One bar of an option chain. Lists of snapshots are in ascending (day, minute) order.
struct ChainSnapshot {
  QuoteList quotes;
  std::int32_t day = 0;
  std::uint16_t minute = 0;
  double spot = 0;
  double rate = 0;
  double dividend_yield = 0;
  friend bool operator==(const ChainSnapshot&, const ChainSnapshot&) = default;
};

}  // namespace kestrune
