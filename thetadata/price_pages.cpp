/*
 * Reads one page of underlying prices into PriceRow values: v3 pages as whole price records, v2
 * pages as numeric rows whose date and price columns depend on the underlying's kind. Both readers
 * parse the whole page before converting any row. They then convert the rows in order, and on the
 * first failure shrink the caller's vector back to its size on entry, so a failing page appends
 * nothing.
 */
#include <cstddef>

#include "thetadata/terminal_pages.hpp"
#include "thetadata/terminal_rows.hpp"

namespace kestrune {

namespace {

namespace dom = simdjson::dom;

struct V2PriceColumns {
  std::size_t date;
  std::size_t price;
};

// Index prices: ms, price, date. Stock bars: ms, open, high, low, close, volume, count, date.
V2PriceColumns v2_price_columns(Underlying::Kind kind) {
  // Column indexes count from zero. An index row is ms, price, date, so the price is at 1 and the
  // date at 2; a stock bar takes its close at 4 and its date at 7.
  return kind == Underlying::Kind::index ? V2PriceColumns{2, 1} : V2PriceColumns{7, 4};
}

}  // namespace

PageRead read_v3_price_page(dom::parser& parser, const std::string& page,
                            std::vector<PriceRow>& rows) {
  const auto root = parse_terminal_page(parser, page);
  if (!root) return std::unexpected(root.error());
  const auto records = body_records_from_json(*root, price_record_from_json);
  if (!records) return std::unexpected(wire_failure(records.error()));
  const std::size_t first = rows.size();
  DateMemo dates;
  for (const PriceRecord& record : *records) {
    auto row = price_row_from_v3(record, dates);
    if (!row) {
      rows.resize(first);
      return std::unexpected(row.error());
    }
    rows.push_back(*row);
  }
  return {};
}

PageRead read_v2_price_page(dom::parser& parser, const std::string& page, Underlying::Kind kind,
                            std::vector<PriceRow>& rows) {
  const auto root = parse_terminal_page(parser, page);
  if (!root) return std::unexpected(root.error());
  NumberRows numbers;
  const auto header = envelope_from_json(
      *root, [&](dom::element response) { return number_rows_from_json(response, numbers); });
  if (!header) return std::unexpected(wire_failure(header.error()));
  // The header rule runs after every row has been read but before any is converted, so a page
  // whose header names an error type appends no rows.
  if (auto rule = check_v2_header(*header); !rule) return rule;
  const V2PriceColumns columns = v2_price_columns(kind);
  const std::size_t first = rows.size();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    auto row = price_row_from_v2(numbers.row(i), columns.date, columns.price);
    if (!row) {
      rows.resize(first);
      return std::unexpected(row.error());
    }
    rows.push_back(*row);
  }
  return {};
}

}  // namespace kestrune
