#pragma once
// The bodies the fake Terminal answers, shaped like the vendor's documented answers.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chain.hpp"
#include "thetadata/testing/fake_terminal_market.hpp"

namespace kestrune::testing {

// The forms a v3 quote answer may take: records grouped by contract, flat records, a bare list
// of grouped records, or grouped records under a header naming GENERAL and a next page.
enum class V3QuoteLayout : std::uint8_t { grouped, flat, bare_list, general_header };

// v3: {"response":[...]}
std::string v3_quote_page(std::span<const ChainSnapshot> market,
                          std::span<const ContractTicks> contracts, std::string_view root,
                          V3QuoteLayout layout);
std::string v3_expiration_page(std::span<const std::int32_t> expirations, std::string_view root);
// {"timestamp":…,"price":…} per bar.
std::string v3_index_price_page(std::span<const ChainSnapshot> market,
                                std::span<const std::uint32_t> bars);
// Open, high, low, close, volume, count, vwap and timestamp per bar; no price.
std::string v3_stock_ohlc_page(std::span<const ChainSnapshot> market,
                               std::span<const std::uint32_t> bars);

// v2: the envelope around a response; `next_page` "null" when there is none.
std::string v2_page(std::string_view response, std::string_view next_page,
                    std::span<const std::string_view> format);
// Integers, or their texts.
std::string v2_expiration_response(std::span<const std::int32_t> expirations, bool as_text);
// [{"ticks":[[ms,bid_size,bid_exchange,bid,bid_condition,ask_size,ask_exchange,ask,
// ask_condition,date],…],"contract":{"root":…,"expiration":YYYYMMDD,"strike":thousandths,
// "right":"C"|"P"}},…]
std::string v2_bulk_quote_response(std::span<const ChainSnapshot> market,
                                   std::span<const ContractTicks> contracts, std::string_view root);
// [[ms,price,date],…]
std::string v2_index_price_response(std::span<const ChainSnapshot> market,
                                    std::span<const std::uint32_t> bars);
// [[ms,open,high,low,close,volume,count,date],…]
std::string v2_stock_ohlc_response(std::span<const ChainSnapshot> market,
                                   std::span<const std::uint32_t> bars);

// The columns each v2 answer names in its header.
inline constexpr std::string_view kV2QuoteFormat[] = {
    "ms_of_day", "bid_size",     "bid_exchange", "bid",           "bid_condition",
    "ask_size",  "ask_exchange", "ask",          "ask_condition", "date"};
inline constexpr std::string_view kV2IndexPriceFormat[] = {"ms_of_day", "price", "date"};
inline constexpr std::string_view kV2StockOhlcFormat[] = {"ms_of_day", "open",   "high",  "low",
                                                          "close",     "volume", "count", "date"};

// A day as year × 10000 + month × 100 + day.
std::int64_t yyyymmdd(std::int64_t day);

}  // namespace kestrune::testing
