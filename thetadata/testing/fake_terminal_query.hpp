#pragma once
// The fake Terminal's reading of a query: every parameter an endpoint needs, nothing else,
// each in the form the vendor documents. A refusal is the text the fake answers with 473
// (INVALID_PARAMS).

#include <cstdint>
#include <expected>
#include <map>
#include <string>

#include "thetadata/testing/fake_terminal_market.hpp"

namespace kestrune::testing {

// The query's parameters, decoded; a name given twice is refused.
using QueryParams = std::multimap<std::string, std::string>;

struct ExpirationListQuery {
  std::string root;
};

// Quotes of every expiration of one day (v3 expiration=*): `window` covers that day alone.
struct DayQuotesQuery {
  std::string root;
  std::uint64_t max_dte = 0;
  BarWindow window;
};

struct ExpirationQuotesQuery {
  std::string root;
  std::int64_t expiration = 0;
  BarWindow window;
};

struct PriceQuery {
  std::string symbol;
  BarWindow window;
};

// v3: /v3/option/list/expirations, /v3/option/history/quote (a day or one expiration),
// /v3/index/history/price and /v3/stock/history/ohlc.
std::expected<ExpirationListQuery, std::string> v3_expiration_list_query(const QueryParams& query);
// Which of the two the quote endpoint was asked.
bool is_v3_day_quotes_query(const QueryParams& query);
std::expected<DayQuotesQuery, std::string> v3_day_quotes_query(const QueryParams& query);
std::expected<ExpirationQuotesQuery, std::string> v3_expiration_quotes_query(
    const QueryParams& query);
std::expected<PriceQuery, std::string> v3_price_query(const QueryParams& query);

// v2: /v2/list/expirations, /v2/bulk_hist/option/quote, /v2/hist/index/price and
// /v2/hist/stock/ohlc.
std::expected<ExpirationListQuery, std::string> v2_expiration_list_query(const QueryParams& query);
std::expected<ExpirationQuotesQuery, std::string> v2_expiration_quotes_query(
    const QueryParams& query);
std::expected<PriceQuery, std::string> v2_price_query(const QueryParams& query);

}  // namespace kestrune::testing
