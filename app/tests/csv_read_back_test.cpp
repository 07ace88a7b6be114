// The exports of a real synthetic run read back with Python's csv module: every field holds the
// result's value (money to within half a cent, rates and prices to within half of the fourth
// decimal, strikes exactly). Dates and times are converted by Python's own calendar.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/csv_export.hpp"
#include "engine/backtest.hpp"
#include "engine/default_strategy.hpp"
#include "engine/sweep_run.hpp"
#include "engine/synth.hpp"
#include "files/testing/temp_folder.hpp"
#include "json/parse.hpp"

namespace kestrune {
namespace {

using testing::TempFolder;
using testing::write_text;

// Prints {"file": [header, row...]} with dates as day numbers, times as minutes (exit_time as
// [minute, second]), numbers as floats, empty fields as null and words as they are.
constexpr std::string_view kReader = R"(
import csv, datetime, json, os, sys
folder = sys.argv[1]
epoch = datetime.date(1970, 1, 1)
words = {"type", "side", "exit_reason", "metric"}
def convert(column, field):
    if field == "":
        return None
    base = column.split("_", 1)[1] if column.startswith("leg") else column
    if column in words or base in words or column.startswith("axis:"):
        return field
    if base.endswith("date") or base == "expiry":
        return (datetime.date.fromisoformat(field) - epoch).days
    if base == "exit_time":
        h, m, s = field.split(":")
        return [int(h) * 60 + int(m), int(s)]
    if base.endswith("time"):
        h, m = field.split(":")
        return int(h) * 60 + int(m)
    return float(field)
out = {}
for name in sorted(os.listdir(folder)):
    if not name.endswith(".csv"):
        continue
    with open(os.path.join(folder, name), newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header = rows[0]
    if name == "sweep.csv":
        header = ["axis:" + h for h in header[:-15]] + header[-15:]
    if name == "stats.csv":
        out[name] = [header] + [[r[0], None if r[1] == "" else float(r[1])] for r in rows[1:]]
    else:
        out[name] = [header] + [[convert(c, v) for c, v in zip(header, r)] for r in rows[1:]]
json.dump(out, sys.stdout)
)";

std::optional<std::string> run_reader(const TempFolder& folder) {
  write_text(folder / "reader.py", kReader);
  const std::string command =
      "python3 '" + (folder / "reader.py").string() + "' '" + folder.path().string() + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
    output.append(buffer, got);
  }
  if (::pclose(pipe.release()) != 0) {
    ADD_FAILURE() << output;
    return std::nullopt;
  }
  return output;
}

void expect_close(const json::Value& field, double value, double half_unit, const char* what) {
  ASSERT_FALSE(field.is_null()) << what;
  EXPECT_LE(std::fabs(field.as_double() - value), half_unit * (1 + 1e-9)) << what;
}

void check_stats(const json::Array& values, const BacktestStats& stats) {
  ASSERT_EQ(values.size(), 15u);
  const double counts[] = {double(stats.trades), double(stats.wins), double(stats.losses)};
  for (int i = 0; i < 3; ++i) expect_close(values[i], counts[i], 0, "count");
  expect_close(values[3], stats.win_rate, 5e-5, "win_rate");
  expect_close(values[4], stats.total_pnl, 5e-3, "total_pnl");
  expect_close(values[5], stats.final_equity, 5e-3, "final_equity");
  expect_close(values[6], stats.avg_win, 5e-3, "avg_win");
  expect_close(values[7], stats.avg_loss, 5e-3, "avg_loss");
  if (stats.profit_factor) {
    expect_close(values[8], *stats.profit_factor, 5e-5, "profit_factor");
  } else {
    EXPECT_TRUE(values[8].is_null());
  }
  expect_close(values[9], stats.max_drawdown, 5e-3, "max_drawdown");
  expect_close(values[10], stats.max_drawdown_pct, 5e-5, "max_drawdown_pct");
  expect_close(values[11], stats.cagr, 5e-5, "cagr");
  expect_close(values[12], stats.max_margin_used, 5e-3, "max_margin_used");
  expect_close(values[13], stats.max_margin_pct, 5e-5, "max_margin_pct");
  expect_close(values[14], double(stats.skipped_entries), 0, "skipped_entries");
}

TEST(CsvReadBack, SyntheticRunThroughPythonCsv) {
  const SynthConfig market_config;
  const auto market = generate_synthetic_market(market_config);
  const StrategySpec spec = default_strategy_spec();
  const auto result = run_backtest(spec, spec.config, market);
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->trades.empty());
  SweepSpec sweep{.base = spec, .axes = {}};
  sweep.axes.push_back({SweepAxis::ProfitTargetPct{{25.0, std::nullopt}}});
  sweep.axes.push_back({SweepAxis::StopLossPct{{100.0, 200.0, 300.0}}});
  const auto swept = run_sweep(sweep, spec.config, market, 1);
  ASSERT_TRUE(swept.has_value());

  TempFolder folder;
  write_text(folder / "trades.csv", backtest_csv(ExportKind::trades, *result));
  write_text(folder / "equity.csv", backtest_csv(ExportKind::equity, *result));
  write_text(folder / "stats.csv", backtest_csv(ExportKind::stats, *result));
  write_text(folder / "sweep.csv", sweep_csv(*swept));
  const auto output = run_reader(folder);
  if (!output) GTEST_SKIP() << "python3 is not available";
  const auto parsed = json::parse(*output);
  ASSERT_TRUE(parsed.has_value()) << *output;
  const json::Value& files = *parsed;

  const json::Array& trades = files.find("trades.csv")->as_array();
  ASSERT_EQ(trades.size(), result->trades.size() + 1);
  for (std::size_t i = 0; i < result->trades.size(); ++i) {
    const Trade& trade = result->trades[i];
    const json::Array& row = trades[i + 1].as_array();
    expect_close(row[0], trade.entry_time.date, 0, "entry_date");
    expect_close(row[1], trade.entry_time.minute_et, 0, "entry_time");
    expect_close(row[2], trade.exit_time.date, 0, "exit_date");
    expect_close(row[3].as_array()[0], trade.exit_time.minute_et, 0, "exit_time");
    expect_close(row[3].as_array()[1], trade.exit_second, 0, "exit_second");
    expect_close(row[5], trade.entry_value, 5e-3, "entry_value");
    expect_close(row[6], trade.exit_value, 5e-3, "exit_value");
    expect_close(row[7], trade.commissions, 5e-3, "commissions");
    expect_close(row[8], trade.pnl, 5e-3, "pnl");
    expect_close(row[9], trade.margin, 5e-3, "margin");
    for (std::size_t l = 0; l < trade.legs.size(); ++l) {
      const TradeLeg& leg = trade.legs[l];
      const std::size_t at = 10 + 7 * l;
      EXPECT_EQ(row[at].as_string(), leg.option_type == OptionType::call ? "call" : "put");
      EXPECT_EQ(row[at + 1].as_string(), leg.side == Side::long_ ? "long" : "short");
      expect_close(row[at + 2], leg.quantity, 0, "quantity");
      expect_close(row[at + 3], leg.strike, 0, "strike");
      expect_close(row[at + 4], leg.expiry, 0, "expiry");
      expect_close(row[at + 5], leg.entry_price, 5e-5, "entry_price");
      expect_close(row[at + 6], leg.exit_price, 5e-5, "exit_price");
    }
  }

  const json::Array& equity = files.find("equity.csv")->as_array();
  ASSERT_EQ(equity.size(), result->equity_curve.size() + 1);
  for (std::size_t i = 0; i < result->equity_curve.size(); ++i) {
    const EquityPoint& point = result->equity_curve[i];
    const json::Array& row = equity[i + 1].as_array();
    expect_close(row[0], point.time.date, 0, "date");
    expect_close(row[1], point.time.minute_et, 0, "time");
    expect_close(row[2], point.equity, 5e-3, "equity");
  }

  const json::Array& stats = files.find("stats.csv")->as_array();
  ASSERT_EQ(stats.size(), 16u);
  json::Array stat_values;
  for (std::size_t i = 1; i < stats.size(); ++i) stat_values.push_back(stats[i].as_array()[1]);
  check_stats(stat_values, result->stats);

  const json::Array& grid = files.find("sweep.csv")->as_array();
  ASSERT_EQ(grid.size(), swept->runs.size() + 1);
  for (std::size_t i = 0; i < swept->runs.size(); ++i) {
    const SweepRun& run = swept->runs[i];
    const json::Array& row = grid[i + 1].as_array();
    for (std::size_t axis = 0; axis < run.indices.size(); ++axis) {
      EXPECT_EQ(row[axis].as_string(), swept->axis_values[axis][run.indices[axis]]);
    }
    check_stats(
        json::Array(row.begin() + static_cast<std::ptrdiff_t>(run.indices.size()), row.end()),
        run.stats);
  }
}

}  // namespace
}  // namespace kestrune
