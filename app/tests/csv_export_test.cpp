#include "app/csv_export.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/parse.hpp"

namespace kestrune {
namespace {

TradeLeg leg(OptionType type, Side side, std::uint32_t quantity, double strike, double entry,
             double exit) {
  return {.option_type = type,
          .side = side,
          .quantity = quantity,
          .strike = strike,
          .expiry = 19724,
          .entry_price = entry,
          .exit_price = exit};
}

BacktestResult fixed_result() {
  Trade two_legs{
      .entry_time = {.date = 19723, .minute_et = 570},
      .exit_time = {.date = 19724, .minute_et = 600},
      .exit_second = 5,
      .reason = ExitReason::profit_target,
      .entry_value = 150.0,
      .exit_value = 75.0,
      .commissions = 2.6,
      .pnl = -12.3,
      .margin = 4850.125,
      .legs = {leg(OptionType::put, Side::short_, 1, 4500.0, 1.5, 0.75),
               leg(OptionType::put, Side::long_, 2, 4502.5, 0.125, 0.00005)},
  };
  Trade four_legs{
      .entry_time = {.date = 19725, .minute_et = 1500},
      .exit_time = {.date = 19725, .minute_et = 959},
      .exit_second = 0,
      .reason = ExitReason::dte,
      .entry_value = -1.0,
      .exit_value = 0.0,
      .commissions = 0.005,
      .pnl = 1e6,
      .margin = 0,
      .legs = {leg(OptionType::call, Side::long_, 10, 0.1, 2, 3),
               leg(OptionType::call, Side::short_, 1, 5000, 2, 3),
               leg(OptionType::put, Side::short_, 1, 4000.25, 2, 3),
               leg(OptionType::put, Side::long_, 1, 3999.75, 2, 3)},
  };
  BacktestStats stats{
      .trades = 2,
      .wins = 1,
      .losses = 1,
      .win_rate = 50,
      .total_pnl = 999987.7,
      .final_equity = 1099987.7,
      .avg_win = 1e6,
      .avg_loss = -12.3,
      .profit_factor = 81300.01,
      .max_drawdown = 12.3,
      .max_drawdown_pct = 0.0123,
      .cagr = 123.45678,
      .max_margin_used = 4850.125,
      .max_margin_pct = 4.85,
      .skipped_entries = 3,
  };
  return {
      .trades = {two_legs, four_legs},
      .equity_curve = {{{19723, 570}, 100000.0}, {{19724, 600}, 99987.125}},
      .stats = stats,
  };
}

TEST(CsvExport, TradesGolden) {
  const std::string expected =
      "entry_date,entry_time,exit_date,exit_time,exit_reason,entry_value,exit_value,commissions,"
      "pnl,margin,"
      "leg1_type,leg1_side,leg1_quantity,leg1_strike,leg1_expiry,leg1_entry_price,leg1_exit_price,"
      "leg2_type,leg2_side,leg2_quantity,leg2_strike,leg2_expiry,leg2_entry_price,leg2_exit_price,"
      "leg3_type,leg3_side,leg3_quantity,leg3_strike,leg3_expiry,leg3_entry_price,leg3_exit_price,"
      "leg4_type,leg4_side,leg4_quantity,leg4_strike,leg4_expiry,leg4_entry_price,leg4_exit_price\n"
      "2024-01-01,09:30,2024-01-02,10:00:05,profit target,150.00,75.00,2.60,-12.30,4850.12,"
      "put,short,1,4500,2024-01-02,1.5000,0.7500,"
      "put,long,2,4502.5,2024-01-02,0.1250,0.0001,"
      ",,,,,,,,,,,,,\n"
      "2024-01-03,25:00,2024-01-03,15:59:00,DTE exit,-1.00,0.00,0.01,1000000.00,0.00,"
      "call,long,10,0.1,2024-01-02,2.0000,3.0000,"
      "call,short,1,5000,2024-01-02,2.0000,3.0000,"
      "put,short,1,4000.25,2024-01-02,2.0000,3.0000,"
      "put,long,1,3999.75,2024-01-02,2.0000,3.0000\n";
  EXPECT_EQ(backtest_csv(ExportKind::trades, fixed_result()), expected);
}

TEST(CsvExport, EquityGolden) {
  EXPECT_EQ(backtest_csv(ExportKind::equity, fixed_result()),
            "date,time,equity\n"
            "2024-01-01,09:30,100000.00\n"
            "2024-01-02,10:00,99987.12\n");
}

TEST(CsvExport, StatsGolden) {
  EXPECT_EQ(backtest_csv(ExportKind::stats, fixed_result()),
            "metric,value\n"
            "trades,2\n"
            "wins,1\n"
            "losses,1\n"
            "win_rate_pct,50.0000\n"
            "total_pnl,999987.70\n"
            "final_equity,1099987.70\n"
            "avg_win,1000000.00\n"
            "avg_loss,-12.30\n"
            "profit_factor,81300.0100\n"
            "max_drawdown,12.30\n"
            "max_drawdown_pct,0.0123\n"
            "cagr_pct,123.4568\n"
            "max_margin_used,4850.12\n"
            "max_margin_pct,4.8500\n"
            "skipped_entries,3\n");
}

TEST(CsvExport, EmptyTablesAreTheHeaderAlone) {
  const BacktestResult empty;
  EXPECT_EQ(backtest_csv(ExportKind::trades, empty),
            "entry_date,entry_time,exit_date,exit_time,exit_reason,entry_value,exit_value,"
            "commissions,pnl,margin\n");
  EXPECT_EQ(backtest_csv(ExportKind::equity, empty), "date,time,equity\n");
  const std::string stats = backtest_csv(ExportKind::stats, empty);
  EXPECT_EQ(std::count(stats.begin(), stats.end(), '\n'), 16);
  EXPECT_NE(stats.find("\nprofit_factor,\n"), std::string::npos) << stats;
}

TEST(CsvExport, ValueFormats) {
  const struct {
    std::uint16_t minute;
    const char* text;
  } times[] = {{0, "00:00"}, {570, "09:30"}, {1439, "23:59"}, {1500, "25:00"}, {65535, "1092:15"}};
  for (const auto& c : times) EXPECT_EQ(time_of_day_text(c.minute), c.text) << c.minute;

  Trade trade;
  trade.exit_second = 65535;
  trade.reason = ExitReason::end_of_data;
  const std::string text = trades_csv({trade});
  EXPECT_NE(text.find("\n1970-01-01,00:00,1970-01-01,00:00:65535,end of data,0.00,"),
            std::string::npos)
      << text;
}

TEST(CsvExport, ExitReasonLabels) {
  const char* labels[] = {"profit target", "stop loss", "time exit",  "DTE exit",
                          "max days",      "expiry",    "end of data"};
  for (std::uint8_t code = 0; code < 7; ++code) {
    Trade trade;
    trade.reason = static_cast<ExitReason>(code);
    EXPECT_NE(trades_csv({trade}).find(std::string(",") + labels[code] + ","), std::string::npos)
        << labels[code];
  }
}

TEST(CsvExport, KindReader) {
  const struct {
    const char* json;
    std::optional<ExportKind> kind;
  } cases[] = {
      {R"("trades")", ExportKind::trades},
      {R"("equity")", ExportKind::equity},
      {R"("stats")", ExportKind::stats},
      {R"({"stats":null})", ExportKind::stats},
      {R"("Trades")", std::nullopt},
      {R"({"stats":1})", std::nullopt},
      {R"({"stats":null,"trades":null})", std::nullopt},
      {"2", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto read = export_kind_from_json(*json::parse(c.json), json::Mode::argument);
    if (c.kind) {
      ASSERT_TRUE(read.has_value()) << c.json;
      EXPECT_EQ(*read, *c.kind) << c.json;
    } else {
      EXPECT_FALSE(read.has_value()) << c.json;
    }
  }
  EXPECT_EQ(export_file_name(ExportKind::trades), "trades.csv");
  EXPECT_EQ(export_file_name(ExportKind::equity), "equity.csv");
  EXPECT_EQ(export_file_name(ExportKind::stats), "stats.csv");
}

TEST(CsvExport, SweepGolden) {
  BacktestStats stats;
  stats.trades = 4;
  stats.win_rate = 0.125;
  stats.total_pnl = -0.001;
  stats.profit_factor = 1.5;
  BacktestStats no_losses;
  no_losses.trades = 1;
  const SweepResult result{
      .axis_labels = {"profit_target_pct", "exit, \"time\""},
      .axis_values = {{"25", "50"}, {"15:00", "off"}},
      .runs = {{{0, 1}, stats}, {{1, 7}, no_losses}, {{9}, stats}, {{0, 0, 0}, no_losses}},
  };
  const std::string metrics =
      "trades,wins,losses,win_rate_pct,total_pnl,final_equity,avg_win,avg_loss,profit_factor,"
      "max_drawdown,max_drawdown_pct,cagr_pct,max_margin_used,max_margin_pct,skipped_entries\n";
  const std::string stats_row =
      "4,0,0,0.1250,-0.00,0.00,0.00,0.00,1.5000,0.00,0.0000,0.0000,0.00,0.0000,0\n";
  const std::string no_losses_row =
      "1,0,0,0.0000,0.00,0.00,0.00,0.00,,0.00,0.0000,0.0000,0.00,0.0000,0\n";
  EXPECT_EQ(sweep_csv(result), "profit_target_pct,\"exit, \"\"time\"\"\"," + metrics + "25,off," +
                                   stats_row + "50,," + no_losses_row + "," + stats_row +
                                   "25,15:00,," + no_losses_row);
  EXPECT_EQ(sweep_csv(SweepResult{}), metrics);
}

}  // namespace
}  // namespace kestrune
