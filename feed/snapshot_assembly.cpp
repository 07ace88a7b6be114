/*
 * Groups quote rows into one chain snapshot for each (date, minute) that has a usable underlying
 * price. Prices are indexed by minute key first. Quotes with a positive finite ask at a priced
 * minute are counted, then copied into lists in an ordered map, so the snapshots come out sorted
 * by date and then minute. Each snapshot carries the same rate and dividend yield.
 */
#include "feed/snapshot_assembly.hpp"

#include <cmath>
#include <map>
#include <unordered_map>

namespace kestrune {
namespace {

// (date, minute) as one number that sorts like the pair: date signed first, then minute.
std::uint64_t minute_key(std::int32_t date, std::uint16_t minute) {
  // Flipping the sign bit turns signed order into unsigned order: date -1 becomes 0x7FFFFFFF and
  // date 0 becomes 0x80000000, so negative dates sort first. The 16-bit shift leaves room for the
  // minute.
  const auto biased_date =
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(date) ^ 0x80000000u);
  return biased_date << 16 | minute;
}

std::int32_t key_date(std::uint64_t key) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 16) ^ 0x80000000u);
}

std::uint16_t key_minute(std::uint64_t key) {
  return static_cast<std::uint16_t>(key & 0xFFFF);
}

bool usable_price(double value) {
  return value > 0 && std::isfinite(value);
}

}  // namespace

std::vector<ChainSnapshot> assemble_snapshots(std::span<const QuoteRow> quotes,
                                              std::span<const PriceRow> prices, double rate,
                                              double dividend_yield) {
  std::unordered_map<std::uint64_t, double> price_of;
  for (const PriceRow& row : prices) {
    // When a minute has several usable prices, the last row wins.
    if (usable_price(row.price)) price_of[minute_key(row.date, row.minute)] = row.price;
  }
  // Without any usable price there are no snapshots, whatever the quotes hold.
  if (price_of.empty()) return {};

  const auto kept = [&](const QuoteRow& row) {
    return usable_price(row.ask) && price_of.contains(minute_key(row.date, row.minute));
  };
  // Counted first, so each minute's list is allocated once at its size: a day of a liquid root
  // holds millions of quotes.
  std::map<std::uint64_t, QuoteList> quotes_of;
  std::map<std::uint64_t, std::size_t> counts;
  for (const QuoteRow& row : quotes) {
    if (kept(row)) ++counts[minute_key(row.date, row.minute)];
  }
  for (const auto& [key, count] : counts) quotes_of[key].reserve(count);
  for (const QuoteRow& row : quotes) {
    if (!kept(row)) continue;
    // A missing or bad bid becomes 0 and the quote is still kept. Only the ask decides whether a
    // quote stays.
    const double bid = row.bid > 0 && std::isfinite(row.bid) ? row.bid : 0.0;
    quotes_of[minute_key(row.date, row.minute)].push_back(
        {row.strike, bid, row.ask, row.expiry, row.right});
  }

  std::vector<ChainSnapshot> snapshots;
  snapshots.reserve(quotes_of.size());
  for (auto& [key, minute_quotes] : quotes_of) {
    // at() finds every key here, because each minute in quotes_of passed `kept`, which requires a
    // price.
    snapshots.push_back({std::move(minute_quotes), key_date(key), key_minute(key), price_of.at(key),
                         rate, dividend_yield});
  }
  return snapshots;
}

}  // namespace kestrune
