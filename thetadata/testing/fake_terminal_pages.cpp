/*
 * Renders the fake market as JSON answer bodies in two forms. v3 bodies use named members and ISO
 * timestamps. v2 bodies are positional arrays whose columns follow the kV2 format tables, and
 * v2_page wraps them in a header envelope. Each function writes through one json::Writer into the
 * string it returns. QuoteRef and bar indices are resolved against the market span passed in, so
 * that span must be the snapshots the contracts and bars were selected from.
 */
#include "thetadata/testing/fake_terminal_pages.hpp"

#include "engine/civil_date.hpp"
#include "engine/integer_text.hpp"
#include "json/write.hpp"

namespace kestrune::testing {
namespace {

// Minutes of the day become milliseconds of the day for v2 rows.
constexpr std::int64_t kMsPerMinute = 60'000;

// "2024-11-04T09:30:00.000"
std::string v3_timestamp(std::int32_t day, std::uint16_t minute) {
  // The clock digits come from the minute of day. Minute 570 gives hour tens 570 / 600 = 0, hour
  // units 570 / 60 % 10 = 9, minute tens 30 / 10 = 3 and minute units 0, so "T09:30". Seconds and
  // milliseconds are always zero.
  std::string text = iso_date_text(day);
  const char clock[] = {
      'T', static_cast<char>('0' + minute / 600 % 10), static_cast<char>('0' + minute / 60 % 10),
      ':', static_cast<char>('0' + minute % 60 / 10),  static_cast<char>('0' + minute % 10)};
  // The array has no terminating zero, so sizeof is exactly its six characters.
  text.append(clock, sizeof clock);
  text += ":00.000";
  return text;
}

void v3_contract_members(json::Writer& out, const ContractTicks& contract, std::string_view root) {
  out.member("symbol", root);
  out.member("strike", contract.strike);
  out.member("right", contract.right == OptionType::call ? "CALL" : "PUT");
  out.member("expiration", iso_date_text(contract.expiry));
}

void v3_tick_members(json::Writer& out, const ChainSnapshot& bar, const OptionQuote& quote) {
  out.member("timestamp", v3_timestamp(bar.day, bar.minute));
  // The sizes are fixed values, not taken from the quote; only bid and ask come from the market.
  out.member("bid_size", 10);
  out.member("bid", quote.bid);
  out.member("ask_size", 12);
  out.member("ask", quote.ask);
}

// Writes one object per contract, holding a contract object and a data array of its ticks in their
// stored order.
void v3_grouped_records(json::Writer& out, std::span<const ChainSnapshot> market,
                        std::span<const ContractTicks> contracts, std::string_view root) {
  out.begin_array();
  for (const ContractTicks& contract : contracts) {
    out.begin_object();
    out.key("contract");
    out.begin_object();
    v3_contract_members(out, contract, root);
    out.end_object();
    out.key("data");
    out.begin_array();
    for (const QuoteRef& tick : contract.ticks) {
      out.begin_object();
      // Each QuoteRef names a snapshot and a position in its quotes. The timestamp comes from the
      // snapshot and the prices from the quote.
      v3_tick_members(out, market[tick.snapshot], market[tick.snapshot].quotes[tick.quote]);
      out.end_object();
    }
    out.end_array();
    out.end_object();
  }
  out.end_array();
}

// Writes one object per tick, each repeating its contract's members, one contract after another.
void v3_flat_records(json::Writer& out, std::span<const ChainSnapshot> market,
                     std::span<const ContractTicks> contracts, std::string_view root) {
  out.begin_array();
  for (const ContractTicks& contract : contracts) {
    for (const QuoteRef& tick : contract.ticks) {
      out.begin_object();
      v3_contract_members(out, contract, root);
      v3_tick_members(out, market[tick.snapshot], market[tick.snapshot].quotes[tick.quote]);
      out.end_object();
    }
  }
  out.end_array();
}

// A v3 body {"response": [...]} of one object per item, its members written by `write_members`.
template <class Item, class WriteMembers>
std::string v3_list_page(std::span<const Item> items, WriteMembers&& write_members) {
  std::string text;
  json::Writer out(text);
  out.begin_object();
  out.key("response");
  out.begin_array();
  for (const Item& item : items) {
    out.begin_object();
    write_members(out, item);
    out.end_object();
  }
  out.end_array();
  out.end_object();
  return text;
}

}  // namespace

// Month and day take two digits each: year Y, month 3, day 7 give Y × 10000 + 307.
std::int64_t yyyymmdd(std::int64_t day) {
  const CivilDate date = civil_from_days(day);
  return date.year * 10000 + date.month * 100 + date.day;
}

std::string v3_quote_page(std::span<const ChainSnapshot> market,
                          std::span<const ContractTicks> contracts, std::string_view root,
                          V3QuoteLayout layout) {
  std::string text;
  json::Writer out(text);
  // bare_list is the grouped array alone, with no enclosing object or response key.
  if (layout == V3QuoteLayout::bare_list) {
    v3_grouped_records(out, market, contracts, root);
    return text;
  }
  out.begin_object();
  // general_header puts a header naming error_type GENERAL and a next_page ahead of the response.
  // The records under it are still grouped.
  if (layout == V3QuoteLayout::general_header) {
    out.key("header");
    out.begin_object();
    out.member("error_type", "GENERAL");
    out.member("next_page", "http://127.0.0.1:1/v3/never-followed");
    out.end_object();
  }
  out.key("response");
  // Only flat writes one record per tick; grouped and general_header both write grouped records.
  if (layout == V3QuoteLayout::flat) {
    v3_flat_records(out, market, contracts, root);
  } else {
    v3_grouped_records(out, market, contracts, root);
  }
  out.end_object();
  return text;
}

std::string v3_expiration_page(std::span<const std::int32_t> expirations, std::string_view root) {
  return v3_list_page(expirations, [&](json::Writer& out, std::int32_t expiration) {
    out.member("symbol", root);
    out.member("expiration", iso_date_text(expiration));
  });
}

std::string v3_index_price_page(std::span<const ChainSnapshot> market,
                                std::span<const std::uint32_t> bars) {
  return v3_list_page(bars, [&](json::Writer& out, std::uint32_t bar) {
    out.member("timestamp", v3_timestamp(market[bar].day, market[bar].minute));
    out.member("price", market[bar].spot);
  });
}

std::string v3_stock_ohlc_page(std::span<const ChainSnapshot> market,
                               std::span<const std::uint32_t> bars) {
  return v3_list_page(bars, [&](json::Writer& out, std::uint32_t bar) {
    // Every price field repeats the spot, so open, high, low, close and vwap are equal; volume and
    // count are fixed.
    const double spot = market[bar].spot;
    out.member("open", spot);
    out.member("high", spot);
    out.member("low", spot);
    out.member("close", spot);
    out.member("volume", 1000);
    out.member("count", 10);
    out.member("vwap", spot);
    out.member("timestamp", v3_timestamp(market[bar].day, market[bar].minute));
  });
}

// The header goes through the writer. The ready-made response text is then spliced in raw and the
// outer object is closed by hand. So `response` must already be one complete JSON value, and
// nothing more may be written through `out`.
std::string v2_page(std::string_view response, std::string_view next_page,
                    std::span<const std::string_view> format) {
  std::string text;
  json::Writer out(text);
  out.begin_object();
  out.key("header");
  out.begin_object();
  out.member("id", 1);
  out.member("latency_ms", 3);
  // These are the four-letter strings "null", not JSON null.
  out.member("error_type", "null");
  out.member("error_msg", "null");
  out.member("next_page", next_page);
  out.key("format");
  out.begin_array();
  for (std::string_view column : format) out.string(column);
  out.end_array();
  out.end_object();
  out.key("response");
  text += response;
  text += '}';
  return text;
}

std::string v2_expiration_response(std::span<const std::int32_t> expirations, bool as_text) {
  std::string text;
  json::Writer out(text);
  out.begin_array();
  for (std::int32_t expiration : expirations) {
    const std::int64_t date = yyyymmdd(expiration);
    if (as_text) {
      // With as_text, each date is written as a quoted string of its digits; otherwise it is a
      // bare integer.
      out.string(integer_text(date));
    } else {
      out.integer(date);
    }
  }
  out.end_array();
  return text;
}

std::string v2_bulk_quote_response(std::span<const ChainSnapshot> market,
                                   std::span<const ContractTicks> contracts,
                                   std::string_view root) {
  std::string text;
  json::Writer out(text);
  out.begin_array();
  for (const ContractTicks& contract : contracts) {
    out.begin_object();
    out.key("ticks");
    out.begin_array();
    for (const QuoteRef& tick : contract.ticks) {
      const ChainSnapshot& bar = market[tick.snapshot];
      const OptionQuote& quote = bar.quotes[tick.quote];
      out.begin_array();
      // Row columns follow kV2QuoteFormat. ms_of_day is minute × 60000, so minute 570 gives
      // 34200000.
      out.integer(std::int64_t{bar.minute} * kMsPerMinute);
      out.integer(10);
      out.integer(5);
      out.number(quote.bid);
      out.integer(50);
      out.integer(12);
      out.integer(5);
      out.number(quote.ask);
      out.integer(50);
      // The date column closes each row, so every row carries its own day.
      out.integer(yyyymmdd(bar.day));
      out.end_array();
    }
    out.end_array();
    out.key("contract");
    out.begin_object();
    out.member("root", root);
    out.member("expiration", yyyymmdd(contract.expiry));
    // Thousandths of a dollar: whole for the generated strike grids.
    out.member("strike", static_cast<std::int64_t>(contract.strike * 1000));
    out.member("right", contract.right == OptionType::call ? "C" : "P");
    out.end_object();
    out.end_object();
  }
  out.end_array();
  return text;
}

std::string v2_index_price_response(std::span<const ChainSnapshot> market,
                                    std::span<const std::uint32_t> bars) {
  std::string text;
  json::Writer out(text);
  out.begin_array();
  for (std::uint32_t bar : bars) {
    out.begin_array();
    // Columns follow kV2IndexPriceFormat: ms_of_day, the spot as price, then the date.
    out.integer(std::int64_t{market[bar].minute} * kMsPerMinute);
    out.number(market[bar].spot);
    out.integer(yyyymmdd(market[bar].day));
    out.end_array();
  }
  out.end_array();
  return text;
}

std::string v2_stock_ohlc_response(std::span<const ChainSnapshot> market,
                                   std::span<const std::uint32_t> bars) {
  std::string text;
  json::Writer out(text);
  out.begin_array();
  for (std::uint32_t bar : bars) {
    const double spot = market[bar].spot;
    out.begin_array();
    // Columns follow kV2StockOhlcFormat, with the spot filling all four prices.
    out.integer(std::int64_t{market[bar].minute} * kMsPerMinute);
    out.number(spot);
    out.number(spot);
    out.number(spot);
    out.number(spot);
    out.integer(1000);
    out.integer(10);
    out.integer(yyyymmdd(market[bar].day));
    out.end_array();
  }
  out.end_array();
  return text;
}

}  // namespace kestrune::testing
