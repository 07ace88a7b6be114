/*
 * Checks how record values become prices and instants, and how UTC texts are read and written.
 * Integer and digit-only text prices are fixed point with nine decimals. Float and decimal-text
 * prices are taken as they stand, and any magnitude at or past 1e9 is refused. Instants are
 * nanoseconds floored to whole seconds, or ISO texts read by parse_utc_timestamp. Text forms are
 * checked through both the scalar and the text entry points so the two agree.
 */
#include "databento/record_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "databento/utc_timestamp.hpp"
#include "engine/civil_date.hpp"

namespace kestrune {
namespace {

// As a price this maximum reads as none, the form the level test calls an undefined bid.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Integers are divided by 1e9: 4500250000000 gives 4500.25 and "12345678" gives 0.012345678. The
// limit is tested after conversion to double, so 999999999999999999 rounds to 1e18, becomes 1e9,
// and is refused. 999999999999999935 is the last value that stays below. Text with a point or
// exponent is a plain decimal price: "1.0e-400" underflows to 0, while "1.0e400" and
// "1000000000.0" are refused.
TEST(DatabentoPrice, FromEveryScalarForm) {
  const struct {
    std::optional<ScalarView> scalar;
    std::optional<double> price;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {ScalarView{std::int64_t{4500250000000}}, 4500.25},
      {ScalarView{kMax}, std::nullopt},
      {ScalarView{std::int64_t{-5000000000}}, -5.0},
      {ScalarView{std::int64_t{1000000000000000000}}, std::nullopt},
      {ScalarView{std::int64_t{999999999000000000}}, 999999999.0},
      // Rounds to 1e9 as a double, so it is not below the limit.
      {ScalarView{std::int64_t{999999999999999999}}, std::nullopt},
      {ScalarView{kMin}, std::nullopt},
      {ScalarView{4500.25}, 4500.25},
      {ScalarView{1000000000.0}, std::nullopt},
      {ScalarView{-999999999.0}, -999999999.0},
      {ScalarView{kInf}, std::nullopt},
      {ScalarView{kNaN}, std::nullopt},
      {ScalarView{"4500250000000"}, 4500.25},
      {ScalarView{"0004500250000000"}, 4500.25},
      {ScalarView{"12345678"}, 0.012345678},
      {ScalarView{"0"}, 0.0},
      {ScalarView{"999999999000000000"}, 999999999.0},
      {ScalarView{"1234567890123456789"}, std::nullopt},
      {ScalarView{"00000000000000000001"}, 1e-9},
      {ScalarView{"4500250000:00"}, std::nullopt},
      // The limit on either side, as text and as integer.
      {ScalarView{"999999999999999935"}, 999999999.99999988},
      {ScalarView{"999999999999999936"}, std::nullopt},
      {ScalarView{std::int64_t{999999999999999935}}, 999999999.99999988},
      {ScalarView{std::int64_t{999999999999999936}}, std::nullopt},
      {ScalarView{"+4500250000000"}, 4500.25},
      {ScalarView{" 4500250000000\t"}, 4500.25},
      {ScalarView{"9223372036854775807"}, std::nullopt},
      {ScalarView{"9223372036854775808"}, std::nullopt},
      {ScalarView{"-9223372036854775808"}, std::nullopt},
      {ScalarView{"4500.25"}, 4500.25},
      {ScalarView{" 4500.25 "}, 4500.25},
      {ScalarView{"\u00a04500.250000000\u3000"}, 4500.25},
      {ScalarView{"+4500.25"}, 4500.25},
      {ScalarView{"-0.5"}, -0.5},
      {ScalarView{"1."}, 1.0},
      {ScalarView{".5"}, 0.5},
      {ScalarView{"1.5e3"}, 1500.0},
      {ScalarView{"1.5E-3"}, 0.0015},
      {ScalarView{"1.0e-400"}, 0.0},
      {ScalarView{"1.0e400"}, std::nullopt},
      {ScalarView{"1000000000.0"}, std::nullopt},
      {ScalarView{"abc"}, std::nullopt},
      {ScalarView{"+"}, std::nullopt},
      {ScalarView{"-"}, std::nullopt},
      {ScalarView{""}, std::nullopt},
      {ScalarView{"+-5"}, std::nullopt},
      {ScalarView{"+-5.0"}, std::nullopt},
      {ScalarView{"0x10"}, std::nullopt},
      {ScalarView{"1 2"}, std::nullopt},
      {ScalarView{"nan."}, std::nullopt},
      {ScalarView{"inf.0"}, std::nullopt},
      {ScalarView{"."}, std::nullopt},
      {ScalarView{"1.5e"}, std::nullopt},
      {ScalarView{"1.2.3"}, std::nullopt},
  };
  // Prints whichever alternative the scalar holds, or "none", so a failing case can be identified.
  for (const auto& c : cases) {
    const std::string shown =
        c.scalar ? std::visit([](auto v) { return ::testing::PrintToString(v); }, *c.scalar)
                 : "none";
    EXPECT_EQ(price_from_scalar(c.scalar), c.price) << shown;
    // Only text scalars have a second entry point, and it must give the same price as the scalar
    // form.
    if (const auto* text = c.scalar ? std::get_if<std::string_view>(&*c.scalar) : nullptr) {
      EXPECT_EQ(price_from_text(*text), c.price) << shown;
    }
  }
}

// Only levels[0] is read, and both its bid and ask must yield prices. An incomplete or undefined
// first level gives none even when a later level is complete. The integer 1'000'000'000 reads as
// 1.0 at nine decimals.
TEST(DatabentoPrice, OnlyTheFirstLevelCounts) {
  const Level complete{Scalar{std::int64_t{1'000'000'000}}, Scalar{std::string("2.5")}};
  const Level no_ask{Scalar{std::int64_t{1'000'000'000}}, std::nullopt};
  const Level undefined_bid{Scalar{kMax}, Scalar{2.5}};
  EXPECT_EQ(level_prices({}), std::nullopt);
  EXPECT_EQ(level_prices(std::vector{complete}), (LevelPrices{1.0, 2.5}));
  EXPECT_EQ(level_prices(std::vector{complete, no_ask}), (LevelPrices{1.0, 2.5}));
  EXPECT_EQ(level_prices(std::vector{no_ask, complete}), std::nullopt);
  EXPECT_EQ(level_prices(std::vector{undefined_bid, complete}), std::nullopt);
}

// With header false, hd stays empty, so no ts_event can be read. Otherwise the header carries
// ts_event and instrument_id 1.
Record stamped(std::optional<Scalar> ts_recv, std::optional<Scalar> ts_event, bool header = true) {
  Record record;
  record.ts_recv = std::move(ts_recv);
  if (header) record.hd = Header{std::move(ts_event), 1};
  return record;
}

// ts_recv wins whenever it is present, even when it cannot be read: "17x" gives none rather than
// falling back to ts_event. ts_event is used only when ts_recv is absent.
TEST(DatabentoTime, RecordTimeTakesTheReceiptThenTheEvent) {
  const Scalar nanos{std::int64_t{1704205860000000000}};
  const Scalar other{std::int64_t{1704205920000000000}};
  const struct {
    Record record;
    std::optional<std::int64_t> instant;
  } cases[] = {
      {stamped(nanos, other), 1704205860},
      {stamped(std::nullopt, Scalar{std::string("1704205860000000000")}), 1704205860},
      {stamped(Scalar{std::string("17x")}, other), std::nullopt},
      {stamped(std::nullopt, std::nullopt), std::nullopt},
      {stamped(std::nullopt, other, false), std::nullopt},
      {stamped(std::nullopt, std::nullopt, false), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(record_time(c.record), c.instant);
}

// Division floors toward negative infinity: -1 ns gives -1 s and -1000000001 ns gives -2 s. Floats
// are nanoseconds cut toward zero and saturated, so -0.5 gives 0, -1.5 gives -1, NaN gives 0, and
// infinities clamp to the 64-bit ends. Digit text past the signed 64-bit range is refused, while
// the same value as a float saturates.
TEST(DatabentoTime, InstantsFromEveryScalarForm) {
  const struct {
    ScalarView scalar;
    std::optional<std::int64_t> instant;
  } cases[] = {
      {ScalarView{std::int64_t{1704205860000000000}}, 1704205860},
      {ScalarView{std::int64_t{1704205860999999999}}, 1704205860},
      {ScalarView{std::int64_t{-1}}, -1},
      {ScalarView{std::int64_t{-1000000000}}, -1},
      {ScalarView{std::int64_t{-1000000001}}, -2},
      {ScalarView{kMin}, kMin / 1000000000 - 1},
      {ScalarView{kMax}, kMax / 1000000000},
      {ScalarView{1704205860.5e9}, 1704205860},
      {ScalarView{-0.5}, 0},
      {ScalarView{-1.5}, -1},
      {ScalarView{kNaN}, 0},
      {ScalarView{1e300}, kMax / 1000000000},
      {ScalarView{-kInf}, kMin / 1000000000 - 1},
      // The undefined time as a bare number: a float far in the future.
      {ScalarView{18446744073709551615.0}, kMax / 1000000000},
      {ScalarView{"18446744073709551615"}, std::nullopt},
      {ScalarView{" +1704205860000000000 "}, 1704205860},
      {ScalarView{"-1"}, -1},
      {ScalarView{"9223372036854775807"}, kMax / 1000000000},
      {ScalarView{"9223372036854775808"}, std::nullopt},
      {ScalarView{"0000000000000000001"}, 0},
      {ScalarView{"7"}, 0},
      {ScalarView{"1704205860/00000000"}, std::nullopt},
      {ScalarView{"17x"}, std::nullopt},
      {ScalarView{""}, std::nullopt},
      {ScalarView{"2024-01-02T14:31:00.123456789Z"}, 1704205860},
      {ScalarView{"2024-01-02T14:31:00.9Z"}, 1704205860},
      {ScalarView{"2024-01-02 14:31:00"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string shown =
        std::visit([](auto v) { return ::testing::PrintToString(v); }, c.scalar);
    EXPECT_EQ(instant_from_scalar(c.scalar), c.instant) << shown;
    if (const auto* text = std::get_if<std::string_view>(&c.scalar)) {
      EXPECT_EQ(instant_from_text(*text), c.instant) << shown;
    }
  }
}

TEST(DatabentoTime, ParsesUtcTimestamps) {
  // Midnight of 2024-01-02 in seconds, used as the base for date-relative cases.
  const std::int64_t jan2 = days_from_civil(2024, 1, 2) * 86400;
  const struct {
    const char* text;
    std::optional<std::int64_t> instant;
  } cases[] = {
      {"2024-01-02T14:31", 1704205860},
      {"2024-01-02T14:31:00Z", 1704205860},
      {"2024-01-02T14:31:00ZZ", 1704205860},
      {" 2024-01-02T14:31:00.999Z\n", 1704205860},
      {"2024-01-02T23:59:60Z", jan2 + 86400},
      {"2024-01-02T14:31:00:99", 1704205860},
      {"2024-01-02-junk-3T00:00", jan2},
      {"+2024-+01-+02T+14:+31:+00", 1704205860},
      {"2024-02-30T00:00", days_from_civil(2024, 3, 1) * 86400},
      {"2024-01-02T-1:-1:-1", jan2 - 3661},
      {"0000-03-01T00:00", -719468 * std::int64_t{86400}},
      {"2024-01-02 14:31:00", std::nullopt},
      {"2024-13-01T00:00:00Z", std::nullopt},
      {"2024-00-01T00:00:00Z", std::nullopt},
      {"2024-01-00T00:00:00Z", std::nullopt},
      {"2024-01-32T00:00:00Z", std::nullopt},
      {"2024-01-02T24:00:00Z", std::nullopt},
      {"2024-01-02T23:60:00Z", std::nullopt},
      {"2024-01-02T23:59:61Z", std::nullopt},
      {"2024-01-02T14", std::nullopt},
      {"2024-01-02T14:", std::nullopt},
      {"2024-01-02T14:31:", std::nullopt},
      {"2024-01-02T14:31:x", std::nullopt},
      {"2024-01T14:31", std::nullopt},
      {"-2024-01-02T14:31", std::nullopt},
      {"2147483648-01-01T00:00", std::nullopt},
      {"2024-01-02T-9223372036854775808:00", std::nullopt},
      {"2024-01-02T-2562047788015216:00", std::nullopt},
      {"0001-01-01T-2562047788015215:00", std::nullopt},
      {"2024-01-02T00:-9223372036854775808", std::nullopt},
      {"T", std::nullopt},
      {"", std::nullopt},
  };
  // The parser is loose by design: repeated Z, a piece after the seconds and extra date pieces are
  // all ignored. Signs are allowed and negative hours and minutes subtract, so T-1:-1:-1 is 3661 s
  // before midnight. February 30 rolls into March 1, and second 60 reaches the next midnight.
  // Hours of -2562047788015216 overflow when multiplied by 3600. -2562047788015215 still fits that
  // product, but adding the year-1 day count overflows.
  for (const auto& c : cases) EXPECT_EQ(parse_utc_timestamp(c.text), c.instant) << c.text;
}

// Instants before the epoch floor to the previous day, so -1 prints as 1969-12-31T23:59:59Z.
TEST(DatabentoTime, WritesUtcTimestamps) {
  EXPECT_EQ(utc_timestamp_text(1704171600), "2024-01-02T05:00:00Z");
  EXPECT_EQ(utc_timestamp_text(1704207599), "2024-01-02T14:59:59Z");
  EXPECT_EQ(utc_timestamp_text(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(utc_timestamp_text(-1), "1969-12-31T23:59:59Z");
  EXPECT_EQ(utc_timestamp_text(-62135596800), "0001-01-01T00:00:00Z");
}

}  // namespace
}  // namespace kestrune
