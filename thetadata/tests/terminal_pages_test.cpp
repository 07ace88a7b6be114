// Vendor-shaped pages through their readers, and the order in which a page's failures win.

#include "thetadata/terminal_pages.hpp"

#include "thetadata/tests/page_reader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// Dates are whole days counted from 1970-01-01, so one week later is seven more. Minutes count
// from midnight, so 570 is 09:30 and 960 is 16:00.
constexpr std::int32_t kJan19 = 19741;  // 2024-01-19
constexpr std::int32_t kJan26 = kJan19 + 7;
constexpr auto kCall = OptionType::call;
constexpr auto kPut = OptionType::put;

// Reads a stored page in binary mode, so its bytes reach the reader unchanged. A missing file is
// reported without stopping the test. The page then comes back empty, and the reader rejects it.
std::string fixture(const std::string& name) {
  std::ifstream file(std::string(KESTRUNE_TERMINAL_PAGES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Folds a read into one string, "read" on success and the error message otherwise, so an ASSERT_EQ
// against "read" prints the reader's own complaint. It also requires every failure here to be of
// parse kind.
std::string failure(const PageRead& read) {
  if (read) return "read";
  EXPECT_EQ(read.error().kind, TerminalError::Kind::parse);
  return read.error().message;
}

TEST(TerminalPages, V3GroupedQuotes) {
  simdjson::dom::parser parser;
  std::vector<QuoteRow> rows;
  // The page's header, GENERAL and a next page included, is never looked at.
  ASSERT_EQ(failure(read_v3_quote_page(parser, fixture("v3_grouped_quote.json"), rows)), "read");
  // Rows hold date, minute, strike, bid, ask, expiration and right. Minute 571 is 09:31, and the
  // strike 4750.5 keeps its fraction.
  const std::vector<QuoteRow> expected{
      {kJan19, 570, 4800, 12.3, 12.6, kJan26, kCall},
      {kJan19, 571, 4800, 12.1, 12.4, kJan26, kCall},
      {kJan19, 570, 4750.5, 9.8, 10.1, kJan26, kPut},
  };
  EXPECT_EQ(rows, expected);
}

TEST(TerminalPages, V3FlatQuotesAppendAfterEarlierPages) {
  simdjson::dom::parser parser;
  // A row from an earlier page is already present and must stay first, which shows the reader
  // appends to the vector rather than clearing it.
  std::vector<QuoteRow> rows{{1, 2, 3, 4, 5, 6, kPut}};
  ASSERT_EQ(failure(read_v3_quote_page(parser, fixture("v3_flat_quote.json"), rows)), "read");
  const std::vector<QuoteRow> expected{
      {1, 2, 3, 4, 5, 6, kPut},
      {kJan19, 959, 4800, 0.05, 0.1, kJan19, kCall},
      {kJan19, 960, 4790, 0, 0.05, kJan19, kPut},
  };
  EXPECT_EQ(rows, expected);
}

TEST(TerminalPages, V2BulkQuotes) {
  simdjson::dom::parser parser;
  std::vector<QuoteRow> rows;
  ASSERT_EQ(failure(read_v2_quote_page(parser, fixture("v2_bulk_quote.json"), rows)), "read");
  // The last two rows share day, minute, strike and right but differ in bid and ask. Both are
  // kept, so ticks of one minute are not merged.
  const std::vector<QuoteRow> expected{
      {kJan19, 570, 4800, 12.3, 12.6, kJan26, kCall},
      {kJan19, 571, 4800, 12.1, 12.4, kJan26, kCall},
      {kJan19, 570, 4750.5, 9.8, 10.1, kJan26, kPut},
      {kJan19, 570, 4750.5, 9.9, 10.2, kJan26, kPut},
  };
  EXPECT_EQ(rows, expected);
}

TEST(TerminalPages, Prices) {
  simdjson::dom::parser parser;
  const std::vector<PriceRow> index{
      {kJan19, 570, 4780.52}, {kJan19, 571, 4781.07}, {kJan19, 572, 4779.9}};
  const std::vector<PriceRow> stock{{kJan19, 570, 191.42}, {kJan19, 571, 191.55}};
  std::vector<PriceRow> rows;
  // A v2 price page has unnamed columns, so the reader is told the underlying kind, which decides
  // where the date and price sit. The v3 reader gets rows with named members and needs no kind.
  // Both versions of each fixture must give identical rows.
  ASSERT_EQ(failure(read_v2_price_page(parser, fixture("v2_index_price.json"),
                                       Underlying::Kind::index, rows)),
            "read");
  EXPECT_EQ(rows, index);
  // Cleared between reads because each reader appends to the rows it is given.
  rows.clear();
  ASSERT_EQ(failure(read_v3_price_page(parser, fixture("v3_index_price.json"), rows)), "read");
  EXPECT_EQ(rows, index);
  rows.clear();
  ASSERT_EQ(failure(read_v2_price_page(parser, fixture("v2_stock_ohlc.json"),
                                       Underlying::Kind::stock, rows)),
            "read");
  EXPECT_EQ(rows, stock);
  rows.clear();
  ASSERT_EQ(failure(read_v3_price_page(parser, fixture("v3_stock_ohlc.json"), rows)), "read");
  EXPECT_EQ(rows, stock);
}

TEST(TerminalPages, Expirations) {
  simdjson::dom::parser parser;
  std::vector<std::int32_t> days;
  ASSERT_EQ(failure(read_v2_expiration_page(parser, fixture("v2_expirations.json"), days)), "read");
  // kJan19 + 3 is 2024-01-22 and kJan26 + 7 is 2024-02-02, and the days are compared in the order
  // the reader returns them.
  EXPECT_EQ(days, (std::vector<std::int32_t>{kJan19, kJan19 + 3, kJan26, kJan26 + 7}));
  days.clear();
  ASSERT_EQ(failure(read_v3_expiration_page(parser, fixture("v3_expirations.json"), days)), "read");
  EXPECT_EQ(days, (std::vector<std::int32_t>{kJan19, kJan19 + 3, kJan26}));
}

// Only the v2 header is read here. An absent header, a null next_page and a header with neither
// member all print as "- -", and the response is never looked at even when it is not an array. A
// next_page of the wrong JSON type is a failure rather than an absence, and text that is not JSON
// fails in the parser.
TEST(TerminalPages, PagingHeader) {
  simdjson::dom::parser parser;
  const struct {
    std::string page;
    std::string outcome;  // the header, or the failure text
  } cases[] = {
      {R"({"header":{"error_type":"GENERAL","next_page":"http://127.0.0.1:25510/p2"},"response":[]})",
       "GENERAL http://127.0.0.1:25510/p2"},
      {R"({"header":{"next_page":null}})", "- -"},
      {R"({"response":"not read"})", "- -"},
      {R"({"header":{"next_page":5}})", "invalid type: integer `5`, expected a string"},
      {"<html>", "The JSON document has an improper structure"},
  };
  for (const auto& c : cases) {
    const auto header = read_v2_page_header(parser, c.page);
    const std::string outcome =
        !header ? header.error().message
                : header->error_type.value_or("-") + " " + header->next_page.value_or("-");
    // Matched by prefix, since a failure message may carry more text after the part pinned here.
    EXPECT_TRUE(outcome.starts_with(c.outcome)) << c.page << " -> " << outcome;
  }
}

// Each case names a reader, a page and text that must appear in the outcome. Within one page the
// earliest stage wins: reading the whole body first, then for v2 the header's error rule, then row
// conversion in row order. A page that is both unreadable and badly converted therefore reports
// only the reading failure.
TEST(TerminalPages, FailuresAndTheirOrder) {
  // A v3 tick is an array of timestamp, bid and ask, and contract carries a v3 string expiration.
  // bulk_contract is the v2 form, with a yyyymmdd number and the strike in thousandths, so 4800000
  // is strike 4800.
  const std::string tick = R"(["2024-01-19T09:30",1,2])";
  const std::string contract = R"({"expiration":"2024-01-26","strike":4800,"right":"C"})";
  const std::string bulk_contract = R"({"expiration":20240126,"strike":4800000,"right":"C"})";
  // A v2 tick needs ten fields: milliseconds of day first, bid at index 3, ask at index 7 and the
  // yyyymmdd date at index 9. 34200000 ms is minute 570, and short_tick stops at nine fields.
  const std::string good_tick = "[34200000,0,0,1,0,0,0,2,0,20240119]";
  const std::string short_tick = "[34200000,0,0,1,0,0,0,2,0]";
  // The trailing x is what makes this fail, since 2024-02-30 alone is accepted and counts on to
  // 2024-03-01.
  const std::string bad_expiration =
      R"({"contract":{"expiration":"2024-02-30x","strike":1,"right":"C"})";
  using enum testing::Reader;
  // In the first v3 case, the first group's "bad" timestamp loses to the second group's
  // object-shaped tick, which makes the whole body unreadable. In the first v2 case a short tick
  // loses to a later contract that lacks its expiration, and in the second it loses to a GENERAL
  // header placed after the response. The error_type values "null" and "", and JSON null, all
  // count as no error. A v2 contract with no ticks still has its expiration judged.
  const struct {
    testing::Reader reader;
    std::string page;
    std::string outcome;
  } cases[] = {
      // v3 quotes: reading fails whole before any conversion.
      {v3_quotes,
       R"({"response":[{"contract":)" + contract + R"(,"data":[["bad",1,2]]},)" +
           R"({"contract":)" + contract + R"(,"data":[{"bid":1,"ask":2}]}]})",
       "data did not match any variant of untagged enum Body"},
      {v3_quotes,
       R"({"response":[{"contract":)" + contract + R"(,"data":[["bad",1,2],)" + tick +
           R"(]},{"contract":)" + contract + R"(,"data":[["worse",1,2]]}]})",
       "bad timestamp bad"},
      {v3_quotes,
       "[" + bad_expiration + R"(,"data":[]},)" + bad_expiration + R"(,"data":[)" + tick + "]}]",
       "bad expiration 2024-02-30x"},
      {v3_quotes,
       R"([{"contract":{"expiration":"2024-01-26","strike":1,"right":"X"},"data":[)" + tick + "]}]",
       "bad right X"},
      {v3_quotes, R"({"header":{"error_type":"GENERAL"},"response":[]})", "read 0"},
      {v3_quotes, R"({"data":[]})", "data did not match any variant of untagged enum Body"},
      // The json_legacy layout of older accounts.
      {v3_quotes,
       R"({"header":{"format":["timestamp","bid","ask"]},"response":[["2024-01-19T09:30",1,2]]})",
       "data did not match any variant of untagged enum Body"},
      {v3_quotes, R"([{"contract":)" + contract + R"(,"data":[)" + tick + "]}] x",
       "The JSON document has an improper structure"},
      {v3_quotes, "", "Empty: no JSON found"},
      // v2 quotes: reading, then the header rule (wherever the header stands), then conversion.
      {v2_quotes,
       R"({"response":[{"ticks":[)" + short_tick + R"(],"contract":)" + bulk_contract +
           R"(},{"ticks":[],"contract":{}}]})",
       "missing field `expiration`"},
      {v2_quotes,
       R"({"response":[{"ticks":[)" + short_tick + R"(],"contract":)" + bulk_contract +
           R"(}],"header":{"error_type":"GENERAL"}})",
       "terminal reported GENERAL"},
      {v2_quotes, R"({"header":{"error_type":"NO_DATA"},"response":[]})",
       "terminal reported NO_DATA"},
      {v2_quotes,
       R"({"response":[{"ticks":[)" + good_tick + "," + short_tick + R"(],"contract":)" +
           bulk_contract + "}]}",
       "short quote tick of 9 fields"},
      {v2_quotes,
       R"({"response":[{"ticks":[],"contract":{"expiration":20240100,"strike":1,"right":"C"}}]})",
       "bad expiration 20240100"},
      {v2_quotes,
       R"({"response":[{"ticks":[)" + good_tick + R"(],"contract":)" + bulk_contract +
           R"(}],"header":{"error_type":"null"}})",
       "read 1"},
      {v2_quotes, R"({"header":{"error_type":""},"response":[]})", "read 0"},
      {v2_quotes, R"({"header":{"error_type":null},"response":[]})", "read 0"},
      {v2_quotes, R"({"response":{}})", "invalid type: map, expected a sequence"},
      {v2_quotes, R"({"header":{}})", "missing field `response`"},
      {v2_quotes, R"([{"ticks":[],"contract":[20240126,1,"C"]}])",
       "invalid length 1, expected struct Envelope with 2 elements"},
      {v2_quotes, R"([null,[]])", "invalid type: null, expected struct Header"},
      {v2_quotes, R"([{},[{"ticks":[],"contract":[20240126,1,"C"]}]])", "read 0"},
      // Prices.
      {v2_index, R"({"header":{"error_type":"NO_DATA"},"response":[[1,2,20241301]]})",
       "terminal reported NO_DATA"},
      {v2_index, R"({"response":[[1,2,20241301],[1,2]]})", "bad date 20241301"},
      {v2_index, R"({"response":[[1,2,20240119],[1,2]]})", "short price row of 2 fields"},
      {v2_stock, R"({"response":[[1,2,3,4,5,6,7,20240119]]})", "read 1"},
      {v2_stock, R"({"response":[[1,2,20240119]]})", "short price row of 3 fields"},
      {v3_prices, R"([{"timestamp":"2024-01-19T09:30","price":null,"close":1}])", "read 1"},
      {v3_prices, R"([{"timestamp":"2024-01-19T09:30"}])",
       "price row carries neither price nor close"},
      {v3_prices, R"([{"timestamp":"junk","price":1},{"price":1}])",
       "data did not match any variant of untagged enum Body"},
      {v3_prices, R"([{"timestamp":"2024-01-19 09:30","price":1}])",
       "bad timestamp 2024-01-19 09:30"},
      // Expirations.
      {v2_dates, R"({"header":{"error_type":"PERMISSION"},"response":["junk"]})",
       "terminal reported PERMISSION"},
      {v2_dates, R"({"response":[20240119,"2024-01-19"]})", R"(bad expiration "2024-01-19")"},
      {v2_dates, R"({"response":[20240119," 20240122 ",4315207415]})", "read 3"},
      {v3_dates, R"({"response":[{"expiration":"2024-01-19"},{"expiration":"20240132"}]})",
       "bad expiration 20240132"},
      {v3_dates, R"({"response":[{"expiration":20240119}]})",
       "data did not match any variant of untagged enum Body"},
  };
  simdjson::dom::parser parser;
  for (const auto& c : cases) {
    // read_page runs the named reader and gives either the failure text or "read" followed by a
    // number, as the "read 0" cases on empty responses show.
    const std::string outcome = testing::read_page(parser, c.reader, c.page);
    // Matched as a substring, so each case pins only the part of the message that matters. A v3
    // price row with a null price falls back to close and fails only when both are missing.
    EXPECT_NE(outcome.find(c.outcome), std::string::npos)
        << c.page << "\n  expected " << c.outcome << "\n  got " << outcome;
  }
}

}  // namespace
}  // namespace kestrune
