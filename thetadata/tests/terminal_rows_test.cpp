/*
 * Checks the single-row converters that the page readers build on: yyyymmdd numbers and date or
 * timestamp text become days since 1970-01-01 and minutes of day, right text becomes call or put,
 * and whole v2 and v3 rows become QuoteRow and PriceRow values. Each converter yields either a
 * value or a TerminalError of parse kind whose message repeats the offending input as given. The
 * tests pin the values, the exact messages, and which field is judged first when several are bad.
 */
#include "thetadata/terminal_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {
namespace {

constexpr std::int32_t kJan19 = 19741;  // 2024-01-19
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Returns an empty string on success, so comparing it with an expected message fails loudly if a
// bad row is accepted. It also requires every failure to be of parse kind.
template <class T>
std::string failure(const std::expected<T, TerminalError>& result) {
  if (result) return "";
  EXPECT_EQ(result.error().kind, TerminalError::Kind::parse);
  return result.error().message;
}

// Only month 1 to 12 and day 1 to 31 are checked, not the month's length. So 20230231 counts 31
// days into a 28-day February and lands on March 3 (31 - 28 = 3), and leap 2024's Feb 30 lands on
// March 1. 101 reads as year 0, month 1, day 1. The int32 maximum, 2147483647, fails because its
// month digits, 48, are out of range.
TEST(TerminalRows, DayFromYyyymmdd) {
  const struct {
    std::int32_t number;
    std::optional<std::int32_t> day;
  } cases[] = {
      {20240119, kJan19},
      {19700101, 0},
      {19691231, -1},
      {20000229, 11016},
      {20230231, 19419},  // 2023-03-03: the day counts on into the next month
      {20240230, 19783},  // 2024-03-01
      {101, -719528},     // 0000-01-01
      {2147481231, 77'715'933},
      {20241301, std::nullopt},
      {20240001, std::nullopt},
      {20240100, std::nullopt},
      {20240132, std::nullopt},
      {-20240119, std::nullopt},
      {0, std::nullopt},
      {std::numeric_limits<std::int32_t>::max(), std::nullopt},
      {std::numeric_limits<std::int32_t>::min(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(day_from_yyyymmdd(c.number), c.day) << c.number;
}

// Takes the floor of milliseconds divided by 60000 and clamps the result to 0..65535, the uint16
// range. 571 * 60000 - 1 is 570.99... minutes and floors to 570, and 4e9 is about 66667 minutes
// and clamps to 65535. NaN and negative values give 0.
TEST(TerminalRows, MinuteFromMillisecondsOfDay) {
  const struct {
    double milliseconds;
    std::uint16_t minute;
  } cases[] = {
      {570.0 * 60000, 570},
      {571.0 * 60000 - 1, 570},
      {571.0 * 60000, 571},
      {0, 0},
      {59999.9, 0},
      {-5, 0},
      {-1e300, 0},
      {4e9, 65535},
      {65535.0 * 60000, 65535},
      {kNaN, 0},
      {kInf, 65535},
      {-kInf, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(minute_from_ms_of_day(c.milliseconds), c.minute) << c.milliseconds;
  }
}

TEST(TerminalRows, ParseRight) {
  const struct {
    std::string_view text;
    std::optional<OptionType> right;
  } cases[] = {
      {" Call\n", OptionType::call},
      {"CALL", OptionType::call},
      {"c", OptionType::call},
      {"C", OptionType::call},
      {"\u00a0put", OptionType::put},
      {"P", OptionType::put},
      {"PuT", OptionType::put},
      {"puts", std::nullopt},
      {"callx", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"ca ll", std::nullopt},
      {"\u0130", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_right(c.text), c.right) << c.text;
}

// Accepts a dashed year-month-day with optional leading zeros and a plus on each part, or eight
// compact digits, after trimming whitespace such as the ideographic space. A leading minus is
// rejected. The parts are joined into one yyyymmdd number, so 214748-01-01 gives 2147480101, which
// fits, while 300000-01-01 does not.
TEST(TerminalRows, ParseTerminalDate) {
  const struct {
    std::string_view text;
    std::optional<std::int32_t> day;
  } cases[] = {
      {"2024-01-19", kJan19},
      {"2024-1-19", kJan19},
      {"20240119", kJan19},
      {" 2024-01-19\u3000", kJan19},
      {"+2024-+01-+19", kJan19},
      {"002024-01-019", kJan19},
      {"+20240119", kJan19},
      {"2000-02-29", 11016},
      {"1969-12-31", -1},
      {"2024-02-30", 19783},
      {"2023-3--1", std::nullopt},  // the day "-1" fails the day check
      {"2024-13-01", std::nullopt},
      {"2024-00-10", std::nullopt},
      {"2024-01", std::nullopt},
      {"-2024-01-19", std::nullopt},
      {"2024--01-19", std::nullopt},
      {"2024-01-19-", std::nullopt},
      {"2024-01-19x", std::nullopt},
      {"2024-01-", std::nullopt},
      {"2024-+-19", std::nullopt},
      {"2024 -01-19", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"2147483648", std::nullopt},
      {"300000-01-01", std::nullopt},  // 3000000101 is beyond 32 bits
      {"214748-01-01", 77'715'568},
      {"2024-01-99999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_terminal_date(c.text), c.day) << c.text;
}

// A timestamp is a date, a capital T, then hour:minute. Anything after the minute, seconds
// included, is ignored: "9:5:61junk" gives 9 * 60 + 5 = 545, and "+23:+59" gives 1439. A space or
// a lowercase t in place of the T fails, as do an hour above 23 and a minute above 59.
TEST(TerminalRows, ParseTerminalTimestamp) {
  const struct {
    std::string_view text;
    std::optional<TerminalTime> time;
  } cases[] = {
      {"2024-01-19T09:30:00.000", TerminalTime{kJan19, 570}},
      {"2024-01-19T16:00", TerminalTime{kJan19, 960}},
      {" 2024-01-19T9:5:61junk \n", TerminalTime{kJan19, 545}},
      {"20240119T+23:+59", TerminalTime{kJan19, 1439}},
      {"2024-01-19T00:00:00", TerminalTime{kJan19, 0}},
      {"2024-01-19 09:30:00", std::nullopt},
      {"2024-01-19T24:00", std::nullopt},
      {"2024-01-19T09:60", std::nullopt},
      {"2024-01-19T:30", std::nullopt},
      {"2024-01-19T09", std::nullopt},
      {"2024-01-19T09:", std::nullopt},
      {"2024-01-19T-1:30", std::nullopt},
      {"2024-01-19T65536:00", std::nullopt},
      {"2024-13-19T09:30", std::nullopt},
      {"T09:30", std::nullopt},
      {"2024-01-19t09:30", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto time = parse_terminal_timestamp(c.text);
    if (c.time) {
      ASSERT_TRUE(time) << c.text;
      EXPECT_EQ(*time, *c.time) << c.text;
    } else {
      // The message repeats the input untrimmed, so surrounding whitespace shows up in the error
      // text.
      EXPECT_EQ(failure(time), "bad timestamp " + std::string(c.text));
    }
  }
}

// Repeated texts, an invalid date asked twice and different spellings of one day must each give
// exactly what a fresh parse_terminal_date gives.
TEST(TerminalRows, DateMemoAnswersLikeTheParser) {
  DateMemo memo;
  for (std::string_view text : {"2024-01-19", "2024-01-19", "2024-13-01", "2024-13-01", "20240119",
                                " 2024-01-19", "2024-01-19"}) {
    EXPECT_EQ(memo.day(text), parse_terminal_date(text)) << text;
  }
}

// Arguments run expiration, strike, right, timestamp, bid, ask. 09:31 gives minute 571, and the
// compact form 20240126 is accepted as an expiration.
TEST(TerminalRows, QuoteRowFromV3) {
  const auto row = quote_row_from_v3("2024-01-26", 4800, " PUT", "2024-01-19T09:31", 1.5, 1.75);
  ASSERT_TRUE(row);
  EXPECT_EQ(*row, (QuoteRow{kJan19, 571, 4800, 1.5, 1.75, kJan19 + 7, OptionType::put}));
  // Strike, bid and ask pass unchecked.
  const auto odd = quote_row_from_v3("20240126", -1, "c", "2024-01-19T09:31", kNaN, -2);
  ASSERT_TRUE(odd);
  EXPECT_TRUE(std::isnan(odd->bid));
  EXPECT_EQ(odd->strike, -1);

  // The timestamp is judged first, then the expiration, then the right.
  const struct {
    const char* expiration;
    const char* right;
    const char* timestamp;
    const char* message;
  } failures[] = {
      {"2024-13-01", "x", "2024-01-19 09:31", "bad timestamp 2024-01-19 09:31"},
      {" 2024-13-01", "x", "2024-01-19T09:31", "bad expiration  2024-13-01"},
      {"2024-01-26", " puts ", "2024-01-19T09:31", "bad right  puts "},
  };
  for (const auto& c : failures) {
    EXPECT_EQ(failure(quote_row_from_v3(c.expiration, 1, c.right, c.timestamp, 1, 2)), c.message);
  }
}

// Each case gives the date and price column indices. Column 0 is milliseconds of day, and a row
// that does not reach the date column is short. A fractional date such as 20240119.9 still
// converts, yet 20241301.5 is quoted with its fraction in the message, and NaN and infinities
// print as NaN and inf. The price is passed through even when it is NaN.
TEST(TerminalRows, PriceRowFromV2) {
  const struct {
    std::vector<double> row;
    std::size_t date_column;
    std::size_t price_column;
    std::optional<PriceRow> price;
    std::string message;
  } cases[] = {
      {{34200000, 4780.5, 20240119}, 2, 1, PriceRow{kJan19, 570, 4780.5}, ""},
      {{34200000, 1, 2, 3, 4780.5, 9, 9, 20240119}, 7, 4, PriceRow{kJan19, 570, 4780.5}, ""},
      {{34200000, 4780.5, 20240119.9}, 2, 1, PriceRow{kJan19, 570, 4780.5}, ""},
      {{-5, kNaN, 20240119}, 2, 1, PriceRow{kJan19, 0, kNaN}, ""},
      {{4e9, 1, 20240119}, 2, 1, PriceRow{kJan19, 65535, 1}, ""},
      {{34200000, 4780.5}, 2, 1, std::nullopt, "short price row of 2 fields"},
      {{}, 2, 1, std::nullopt, "short price row of 0 fields"},
      {{34200000, 1, 2, 3, 4780.5, 9, 9}, 7, 4, std::nullopt, "short price row of 7 fields"},
      {{34200000, 4780.5, 20241301}, 2, 1, std::nullopt, "bad date 20241301"},
      {{34200000, 4780.5, 20241301.5}, 2, 1, std::nullopt, "bad date 20241301.5"},
      {{34200000, 4780.5, kNaN}, 2, 1, std::nullopt, "bad date NaN"},
      {{34200000, 4780.5, 2.5e15}, 2, 1, std::nullopt, "bad date 2500000000000000"},
      {{34200000, 4780.5, -kInf}, 2, 1, std::nullopt, "bad date -inf"},
  };
  for (const auto& c : cases) {
    const auto row = price_row_from_v2(c.row, c.date_column, c.price_column);
    if (!c.price) {
      EXPECT_EQ(failure(row), c.message);
      continue;
    }
    ASSERT_TRUE(row) << row.error().message;
    EXPECT_EQ(row->date, c.price->date);
    EXPECT_EQ(row->minute, c.price->minute);
    // NaN never equals itself, so two NaN prices count as a match here.
    EXPECT_TRUE(row->price == c.price->price ||
                (std::isnan(row->price) && std::isnan(c.price->price)));
  }
}

// A price is preferred over close, and close is used only when price is null. The check for a
// missing price comes before the timestamp, so "junk" with neither member reports the missing
// price, not the timestamp.
TEST(TerminalRows, PriceRowFromV3) {
  EXPECT_EQ(price_row_from_v3({"2024-01-19T09:30", 4780.5, 4781}), (PriceRow{kJan19, 570, 4780.5}));
  EXPECT_EQ(price_row_from_v3({"2024-01-19T09:30", std::nullopt, 4781}),
            (PriceRow{kJan19, 570, 4781}));
  EXPECT_EQ(failure(price_row_from_v3({"2024-01-19T09:30", std::nullopt, std::nullopt})),
            "price row carries neither price nor close");
  // Neither member is judged before the timestamp.
  EXPECT_EQ(failure(price_row_from_v3({"junk", std::nullopt, std::nullopt})),
            "price row carries neither price nor close");
  EXPECT_EQ(failure(price_row_from_v3({"junk", 1, std::nullopt})), "bad timestamp junk");
}

// A v2 entry is a JSON number or a digit string, which may be padded or carry a plus sign. A
// number keeps only its low 32 bits: 4315207415 - 4294967296 = 20240119. Floats fail even when
// they are whole, and -0 is read as 0. The message repeats the entry in compact JSON, with its
// spaces dropped.
TEST(TerminalRows, ExpirationFromEntries) {
  const struct {
    std::string entry;  // JSON
    std::optional<std::int32_t> day;
    const char* message;
  } cases[] = {
      {"20240119", kJan19, ""},
      {R"("20240119")", kJan19, ""},
      {R"(" 20240119 ")", kJan19, ""},
      {R"("+20240119")", kJan19, ""},
      {"4315207415", kJan19, ""},  // 2^32 + 20240119: only the low 32 bits count
      {"-0", std::nullopt, "bad expiration 0"},
      {R"("2024-01-19")", std::nullopt, R"(bad expiration "2024-01-19")"},
      {"20240119.5", std::nullopt, "bad expiration 20240119.5"},
      {"20240119.0", std::nullopt, "bad expiration 20240119.0"},
      {"9223372036854775808", std::nullopt, "bad expiration 9223372036854775808"},
      {"20241301", std::nullopt, "bad expiration 20241301"},
      {"null", std::nullopt, "bad expiration null"},
      {R"({"d": [1, "a\"b"]})", std::nullopt, R"(bad expiration {"d":[1,"a\"b"]})"},
      {R"("")", std::nullopt, R"(bad expiration "")"},
  };
  simdjson::dom::parser parser;
  for (const auto& c : cases) {
    simdjson::dom::element entry;
    // Each entry is parsed as its own JSON document, so the converter sees a bare element.
    ASSERT_EQ(parser.parse(c.entry).get(entry), simdjson::SUCCESS) << c.entry;
    const auto day = expiration_from_v2_entry(entry);
    if (c.day) {
      EXPECT_EQ(day, *c.day) << c.entry;
    } else {
      EXPECT_EQ(failure(day), c.message) << c.entry;
    }
  }
  EXPECT_EQ(expiration_from_v3_record({"2024-01-19"}), kJan19);
  EXPECT_EQ(failure(expiration_from_v3_record({" 2024-1-32"})), "bad expiration  2024-1-32");
}

// A v2 contract's strike is in thousandths, so 450000 is 450 and 4502500 is 4502.5. Its expiration
// also keeps only the low 32 bits: 4315207422 - 2^32 = 20240126. A tick's date sits at index 9,
// and fields past it, such as the trailing 99, are ignored. An invalid contract fails before its
// tick is looked at, even an empty tick, and its message repeats the full number, such as
// 4315207396.
TEST(TerminalRows, V2BulkTicks) {
  const struct {
    ContractId contract;
    std::vector<double> tick;
    std::optional<QuoteRow> row;
    const char* message;
  } cases[] = {
      {{20240126, 450000, "C"},
       {570.0 * 60000, 10, 1, 2.5, 0, 11, 1, 2.75, 0, 20240119},
       QuoteRow{kJan19, 570, 450, 2.5, 2.75, kJan19 + 7, OptionType::call},
       ""},
      {{20240126, 4502500, " p"},
       {571.0 * 60000 - 1, 0, 0, 0, 0, 0, 0, -0.0, 0, 20240119, 99},
       QuoteRow{kJan19, 570, 4502.5, 0, -0.0, kJan19 + 7, OptionType::put},
       ""},
      // Crossed prices are kept for the fetch's checks.
      {{20240126, 1000, "PUT"},
       {0, 0, 0, 5, 0, 0, 0, 4, 0, 20240119},
       QuoteRow{kJan19, 0, 1, 5, 4, kJan19 + 7, OptionType::put},
       ""},
      {{4315207422, 1000, "C"},  // 2^32 + 20240126
       {0, 0, 0, 1, 0, 0, 0, 2, 0, 20240119},
       QuoteRow{kJan19, 0, 1, 1, 2, kJan19 + 7, OptionType::call},
       ""},
      {{20240126, 1000, "C"},
       {0, 0, 0, 1, 0, 0, 0, 2, 0},
       std::nullopt,
       "short quote tick of 9 fields"},
      {{20240126, 1000, "C"}, {}, std::nullopt, "short quote tick of 0 fields"},
      {{20240126, 1000, "C"},
       {0, 0, 0, 1, 0, 0, 0, 2, 0, 20241319},
       std::nullopt,
       "bad date 20241319"},
      {{20240126, 1000, "C"},
       {0, 0, 0, 1, 0, 0, 0, 2, 0, -1e20},
       std::nullopt,
       "bad date -100000000000000000000"},
      {{20240100, 1000, "C"},
       {0, 0, 0, 1, 0, 0, 0, 2, 0, 20240119},
       std::nullopt,
       "bad expiration 20240100"},
      {{4315207396, 1000, "C"}, {}, std::nullopt, "bad expiration 4315207396"},
      {{20240126, 1000, "X"}, {0, 0, 0, 1, 0, 0, 0, 2, 0, 20240119}, std::nullopt, "bad right X"},
  };
  for (const auto& c : cases) {
    // The contract is converted once, and its error is carried into the same result type, so the
    // two stages share one check against the expected message.
    const auto contract = v2_contract(c.contract);
    const auto row =
        contract ? quote_row_from_v2_tick(*contract, c.tick)
                 : std::expected<QuoteRow, TerminalError>(std::unexpected(contract.error()));
    if (c.row) {
      EXPECT_EQ(row, *c.row) << c.message;
    } else {
      EXPECT_EQ(failure(row), c.message);
    }
  }
}

}  // namespace
}  // namespace kestrune
