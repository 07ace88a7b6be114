// The two option quote pages: the hot path of a load, read in one walk of the parsed page with
// rows converted as each record reads. The first conversion failure is held until the whole
// page has read (and a v2 header has passed), so the outcome is that of reading first.

#include <optional>

#include "thetadata/terminal_pages.hpp"
#include "thetadata/terminal_rows.hpp"

namespace kestrune {

namespace {

namespace dom = simdjson::dom;

// Appends rows until the first conversion failure, which it keeps.
class QuoteRows {
 public:
  explicit QuoteRows(std::vector<QuoteRow>& rows) : rows_(rows), first_(rows.size()) {}

  void add(const ChainRecord& record) {
    if (failure_) return;
    if (record.form == ChainRecord::Form::grouped) {
      add_grouped(record.grouped);
    } else {
      const QuoteRecord& flat = record.flat;
      add(v3_contract(flat.expiration, flat.strike, flat.right, expirations_), flat.timestamp,
          flat.bid, flat.ask);
    }
  }

  void add(const BulkContract& bulk) {
    if (failure_) return;
    const auto contract = v2_contract(bulk.contract);
    if (!contract) return fail(contract.error());
    for (std::size_t i = 0; i < bulk.ticks.size(); ++i) {
      auto row = quote_row_from_v2_tick(*contract, bulk.ticks.row(i));
      if (!row) return fail(row.error());
      rows_.push_back(*row);
    }
  }

  // The page's outcome once it has read; a failing page leaves no rows behind.
  PageRead finish(PageRead read) {
    if (read && failure_) read = std::unexpected(std::move(*failure_));
    if (!read) rows_.resize(first_);
    return read;
  }

 private:
  void add_grouped(const Grouped& grouped) {
    if (grouped.data.empty()) return;
    const Contract& c = grouped.contract;
    const V3Contract contract = v3_contract(c.expiration, c.strike, c.right, expirations_);
    for (const Tick& tick : grouped.data) {
      if (!add(contract, tick.timestamp, tick.bid, tick.ask)) return;
    }
  }

  bool add(const V3Contract& contract, std::string_view timestamp, double bid, double ask) {
    auto row = quote_row_from_v3(contract, timestamp, bid, ask, dates_);
    if (!row) {
      fail(row.error());
      return false;
    }
    rows_.push_back(*row);
    return true;
  }

  void fail(TerminalError error) { failure_ = std::move(error); }

  std::vector<QuoteRow>& rows_;
  std::size_t first_;
  DateMemo dates_;
  DateMemo expirations_;
  std::optional<TerminalError> failure_;
};

}  // namespace

PageRead read_v3_quote_page(dom::parser& parser, const std::string& page,
                            std::vector<QuoteRow>& rows) {
  const auto root = parse_terminal_page(parser, page);
  if (!root) return std::unexpected(root.error());
  QuoteRows quotes(rows);
  ChainRecord record;
  const auto read = body_from_json(*root, [&](dom::element element) {
    if (!chain_record_from_json(element, record)) return false;
    quotes.add(record);
    return true;
  });
  if (!read) return quotes.finish(std::unexpected(wire_failure(read.error())));
  return quotes.finish({});
}

PageRead read_v2_quote_page(dom::parser& parser, const std::string& page,
                            std::vector<QuoteRow>& rows) {
  const auto root = parse_terminal_page(parser, page);
  if (!root) return std::unexpected(root.error());
  QuoteRows quotes(rows);
  BulkContract contract;
  const auto header = envelope_from_json(*root, [&](dom::element response) {
    return wire::read_list(response, [&](dom::element element) -> Wire<void> {
      if (auto status = bulk_contract_from_json(element, contract); !status) return status;
      quotes.add(contract);
      return {};
    });
  });
  if (!header) return quotes.finish(std::unexpected(wire_failure(header.error())));
  return quotes.finish(check_v2_header(*header));
}

}  // namespace kestrune
