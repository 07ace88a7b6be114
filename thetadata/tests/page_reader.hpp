#pragma once
// Every page reader behind one call, for tables that run pages through them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "thetadata/terminal_pages.hpp"

namespace kestrune::testing {

enum class Reader { v3_quotes, v2_quotes, v3_prices, v2_index, v2_stock, v3_dates, v2_dates };

// The outcome of reading `page` with `reader` into a list that already holds one row: "read N"
// with the rows added, or the failure text. A failing page must leave the list as it was.
inline std::string read_page(simdjson::dom::parser& parser, Reader reader,
                             const std::string& page) {
  std::vector<QuoteRow> quotes(1);
  std::vector<PriceRow> prices(1);
  std::vector<std::int32_t> days(1);
  PageRead read;
  switch (reader) {
    case Reader::v3_quotes:
      read = read_v3_quote_page(parser, page, quotes);
      break;
    case Reader::v2_quotes:
      read = read_v2_quote_page(parser, page, quotes);
      break;
    case Reader::v3_prices:
      read = read_v3_price_page(parser, page, prices);
      break;
    case Reader::v2_index:
      read = read_v2_price_page(parser, page, Underlying::Kind::index, prices);
      break;
    case Reader::v2_stock:
      read = read_v2_price_page(parser, page, Underlying::Kind::stock, prices);
      break;
    case Reader::v3_dates:
      read = read_v3_expiration_page(parser, page, days);
      break;
    case Reader::v2_dates:
      read = read_v2_expiration_page(parser, page, days);
      break;
  }
  const std::size_t added = quotes.size() + prices.size() + days.size() - 3;
  if (read) return "read " + std::to_string(added);
  EXPECT_EQ(added, 0u) << page;
  EXPECT_EQ(read.error().kind, TerminalError::Kind::parse) << page;
  EXPECT_FALSE(read.error().message.empty()) << page;
  return read.error().message;
}

inline constexpr Reader kReaders[] = {Reader::v3_quotes, Reader::v2_quotes, Reader::v3_prices,
                                      Reader::v2_index,  Reader::v2_stock,  Reader::v3_dates,
                                      Reader::v2_dates};

}  // namespace kestrune::testing
