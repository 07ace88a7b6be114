#pragma once
// One reader per Terminal endpoint's page: body text in, rows or day numbers appended. A page
// is read whole first (any reading failure is the answer), then a v2 page's header rule, then
// its rows are converted in order; the first failure fails the page and appends nothing.
//
// The caller owns one parser per thread and reuses it from page to page. A page whose string
// keeps simdjson::SIMDJSON_PADDING bytes of spare capacity is read in place; any other is
// copied into the parser's buffer first.

#include <simdjson.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "engine/chain_request.hpp"
#include "feed/snapshot_assembly.hpp"
#include "thetadata/terminal_error.hpp"
#include "thetadata/wire_records.hpp"

namespace kestrune {

using PageRead = std::expected<void, TerminalError>;

// The page's one JSON value; a syntax error keeps the parser's message.
std::expected<simdjson::dom::element, TerminalError> parse_terminal_page(
    simdjson::dom::parser& parser, const std::string& page);

// A v2 page whose header names an error type other than "" and "null" fails with
// "terminal reported {error_type}".
PageRead check_v2_header(const Header& header);

// The header of a v2 body, as paging reads it; the header rule is not applied.
struct PageHeader {
  std::optional<std::string> error_type;
  std::optional<std::string> next_page;
  friend bool operator==(const PageHeader&, const PageHeader&) = default;
};
std::expected<PageHeader, TerminalError> read_v2_page_header(simdjson::dom::parser& parser,
                                                             const std::string& page);

// Option quotes: a v3 page (grouped or flat records), a v2 bulk page (ticks per contract).
PageRead read_v3_quote_page(simdjson::dom::parser& parser, const std::string& page,
                            std::vector<QuoteRow>& rows);
PageRead read_v2_quote_page(simdjson::dom::parser& parser, const std::string& page,
                            std::vector<QuoteRow>& rows);

// Underlying prices: v3 price records; v2 rows whose columns follow the underlying's kind
// (index: ms, price, date; stock bars: ms, open, high, low, close, volume, count, date).
PageRead read_v3_price_page(simdjson::dom::parser& parser, const std::string& page,
                            std::vector<PriceRow>& rows);
PageRead read_v2_price_page(simdjson::dom::parser& parser, const std::string& page,
                            Underlying::Kind kind, std::vector<PriceRow>& rows);

// Expiration lists, as day numbers in the order listed.
PageRead read_v3_expiration_page(simdjson::dom::parser& parser, const std::string& page,
                                 std::vector<std::int32_t>& days);
PageRead read_v2_expiration_page(simdjson::dom::parser& parser, const std::string& page,
                                 std::vector<std::int32_t>& days);

}  // namespace kestrune
