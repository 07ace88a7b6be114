#include "engine/csv.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// GCC 12 sees an overlapping copy inside std::string's replace where none can be (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST(Csv, FieldsAreQuotedOnlyWhereTheyMustBe) {
  const struct {
    std::string_view field;
    std::string_view written;
  } cases[] = {
      {"abc", "abc"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"5\"", "\"5\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"cr\rhere", "\"cr\rhere\""},
      {" spaced\tsemi;colon ", " spaced\tsemi;colon "},
      {"=1+2", "=1+2"},
      {"é, ü", "\"é, ü\""},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    write_csv_field(c.field, out);
    EXPECT_EQ(out, "x" + std::string(c.written)) << c.field;
  }
}
#pragma GCC diagnostic pop

TEST(Csv, RowsEndWithALineFeed) {
  const struct {
    std::vector<std::string> fields;
    std::string_view written;
  } cases[] = {
      {{"a", "", "c"}, "a,,c\n"},
      {{}, "\n"},
      {{""}, "\n"},
      {{"a,b", "c"}, "\"a,b\",c\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    write_csv_row(c.fields, out);
    EXPECT_EQ(out, c.written);
  }
  std::string two;
  write_csv_row(std::vector<std::string>{"1"}, two);
  write_csv_row(std::vector<std::string>{"2"}, two);
  EXPECT_EQ(two, "1\n2\n");
}

TEST(Csv, StatsValuesInMemberOrder) {
  BacktestStats stats;
  stats.trades = 1234;
  stats.wins = 0;
  stats.losses = 7;
  stats.win_rate = 0.5;
  stats.total_pnl = 2.675;
  stats.final_equity = 0.125;
  stats.avg_win = -0.001;
  stats.avg_loss = 1e20;
  stats.profit_factor = std::nullopt;
  stats.max_drawdown = std::numeric_limits<double>::quiet_NaN();
  stats.max_drawdown_pct = std::numeric_limits<double>::infinity();
  stats.cagr = -std::numeric_limits<double>::infinity();
  stats.max_margin_used = 0.375;
  stats.max_margin_pct = 12.34565;
  stats.skipped_entries = 18446744073709551615u;
  const std::array<std::string, 15> expected{"1234",
                                             "0",
                                             "7",
                                             "0.5000",
                                             "2.67",
                                             "0.12",
                                             "-0.00",
                                             "100000000000000000000.00",
                                             "",
                                             "NaN",
                                             "inf",
                                             "-inf",
                                             "0.38",
                                             "12.3456",
                                             "18446744073709551615"};
  EXPECT_EQ(stats_csv_values(stats), expected);

  stats.profit_factor = 1.5;
  EXPECT_EQ(stats_csv_values(stats)[8], "1.5000");

  std::string row;
  stats.profit_factor = std::nullopt;
  write_csv_row(stats_csv_values(stats), row);
  EXPECT_NE(row.find(",100000000000000000000.00,,NaN,"), std::string::npos) << row;
}

}  // namespace
}  // namespace kestrune
