// The export commands through the dispatcher with a scripted save dialog.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/csv_export.hpp"
#include "app/csv_save.hpp"
#include "app/tests/fake_host.hpp"
#include "app/tests/json_check.hpp"
#include "app/tests/scripted_save_dialog.hpp"
#include "engine/result_json.hpp"
#include "engine/sweep_json.hpp"
#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::Cancel;
using testing::Drop;
using testing::FakeHost;
using testing::file_text;
using testing::parsed;
using testing::Reply;
using testing::ScriptedSaveDialog;
using testing::TempFolder;

BacktestResult small_result() {
  BacktestResult result;
  Trade trade;
  trade.entry_time = {19723, 570};
  trade.exit_time = {19723, 600};
  trade.legs.push_back({OptionType::put, Side::short_, 1, 4500, 19723, 1.5, 0.5});
  result.trades.push_back(trade);
  result.equity_curve.push_back({{19723, 570}, 100000});
  result.stats.trades = 1;
  return result;
}

json::Value export_args(std::string_view kind, std::string_view result) {
  return parsed(R"({"kind":)" + std::string(kind) + R"(,"result":)" + std::string(result) + "}");
}

class ExportCommands : public ::testing::Test {
 protected:
  ExportCommands() { host_.set_save_dialog(&dialog_); }
  TempFolder folder_;
  ScriptedSaveDialog dialog_;
  FakeHost host_{folder_.path()};
};

TEST_F(ExportCommands, EachKindIsSavedWhereChosen) {
  const std::string result = backtest_result_json(small_result());
  for (ExportKind kind : {ExportKind::trades, ExportKind::equity, ExportKind::stats}) {
    const fs::path path = folder_ / ("chosen-" + std::string(export_file_name(kind)));
    dialog_.push(SaveLocation(path));
    const std::string word =
        "\"" + std::string(export_file_name(kind)).substr(0, export_file_name(kind).size() - 4) +
        "\"";
    Reply reply = host_.call("export_backtest_csv", export_args(word, result));
    ASSERT_TRUE(reply.ok) << word;
    EXPECT_EQ(parsed(reply.text), json::Value(path.string()));
    EXPECT_EQ(file_text(path), backtest_csv(kind, small_result()));
    EXPECT_EQ(dialog_.requests().back(), csv_save_request(export_file_name(kind)));
  }
}

TEST_F(ExportCommands, SweepIsSavedWhereChosen) {
  SweepResult sweep{{"profit_target_pct"}, {{"25", "50"}}, {{{1}, BacktestStats{}}}};
  const fs::path path = folder_ / "grid";
  dialog_.push(SaveLocation(path));
  Reply reply =
      host_.call("export_sweep_csv", parsed(R"({"result":)" + sweep_result_json(sweep) + "}"));
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(parsed(reply.text), json::Value(path.string()));
  EXPECT_EQ(file_text(path), sweep_csv(sweep));
  EXPECT_EQ(dialog_.requests().back(), csv_save_request("sweep.csv"));
}

TEST_F(ExportCommands, CancelAnswersNullAndWritesNothing) {
  dialog_.push(Cancel{});
  Reply reply = host_.call("export_backtest_csv",
                           export_args(R"({"stats":null})", backtest_result_json(small_result())));
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.text, "null");
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(ExportCommands, FailuresAndFaults) {
  const std::string result = backtest_result_json(small_result());
  dialog_.push(SaveLocation(folder_ / "absent" / "x.csv"));
  Reply failed = host_.call("export_backtest_csv", export_args(R"("trades")", result));
  ASSERT_FALSE(failed.ok);
  EXPECT_EQ(failed.rejection,
            parsed(R"x({"detail":"No such file or directory (os error 2)","error":"save"})x"));

  dialog_.push(SaveLocation(NonLocalLocation{"smb://server/share/x.csv"}));
  Reply url = host_.call("export_backtest_csv", export_args(R"("trades")", result));
  ASSERT_FALSE(url.ok);
  EXPECT_EQ(url.rejection, parsed(R"({"detail":"URL is not a valid path","error":"save"})"));

  dialog_.push(Drop{});
  Reply dropped = host_.call("export_backtest_csv", export_args(R"("trades")", result));
  ASSERT_FALSE(dropped.ok);
  ASSERT_EQ(dropped.rejection.kind(), json::Kind::object);
  EXPECT_EQ(dropped.rejection.find("error")->as_string(), "internal");
  EXPECT_TRUE(dropped.rejection.find("detail")->as_string().starts_with(
      "command export_backtest_csv failed: "));

  host_.set_save_dialog(nullptr);
  Reply no_dialog = host_.call(
      "export_sweep_csv", parsed(R"({"result":{"axis_labels":[],"axis_values":[],"runs":[]}})"));
  ASSERT_FALSE(no_dialog.ok);
  EXPECT_EQ(no_dialog.rejection.find("error")->as_string(), "internal");
}

// The writer puts null for a non-finite statistic; coming back for export it is refused, so no
// "NaN" ever reaches a CSV file.
TEST_F(ExportCommands, NullStatisticsAreRefusedAndNothingIsWritten) {
  BacktestResult result = small_result();
  result.stats.win_rate = std::numeric_limits<double>::quiet_NaN();
  SweepResult sweep{{"profit_target_pct"}, {{"25"}}, {{{0}, result.stats}}};
  const struct {
    const char* command;
    json::Value args;
    const char* text;
  } cases[] = {
      {"export_backtest_csv", export_args(R"("stats")", backtest_result_json(result)),
       "invalid args `result` for command `export_backtest_csv`: invalid type: null, expected f64"},
      {"export_sweep_csv", parsed(R"({"result":)" + sweep_result_json(sweep) + "}"),
       "invalid args `result` for command `export_sweep_csv`: invalid type: null, expected f64"},
  };
  for (const auto& c : cases) {
    dialog_.push(SaveLocation(folder_ / "stats.csv"));
    Reply reply = host_.call(c.command, c.args);
    ASSERT_FALSE(reply.ok) << c.command;
    EXPECT_EQ(reply.rejection, json::Value(std::string(c.text)));
  }
  EXPECT_TRUE(dialog_.requests().empty());
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(ExportCommands, ArgumentsAreReadKindFirst) {
  const std::string result = backtest_result_json(small_result());
  const struct {
    const char* command;
    json::Value args;
    const char* text;
  } cases[] = {
      {"export_backtest_csv", export_args(R"("Trades")", "5"),
       "invalid args `kind` for command `export_backtest_csv`: unknown variant `Trades`, expected "
       "one of `trades`, `equity`, `stats`"},
      {"export_backtest_csv", parsed(R"({"result":5})"),
       "invalid args `kind` for command `export_backtest_csv`: command export_backtest_csv missing "
       "required key kind"},
      {"export_backtest_csv", parsed(R"({"kind":"stats"})"),
       "invalid args `result` for command `export_backtest_csv`: command export_backtest_csv "
       "missing required key result"},
      {"export_backtest_csv", export_args(R"("stats")", R"({"trades":[],"equity_curve":[]})"),
       "invalid args `result` for command `export_backtest_csv`: missing field `stats`"},
      {"export_sweep_csv", parsed(R"({"result":{"axis_labels":[],"runs":[]}})"),
       "invalid args `result` for command `export_sweep_csv`: missing field `axis_values`"},
  };
  for (const auto& c : cases) {
    Reply reply = host_.call(c.command, c.args);
    ASSERT_FALSE(reply.ok) << c.text;
    EXPECT_EQ(reply.rejection, json::Value(std::string(c.text)));
  }
  EXPECT_TRUE(dialog_.requests().empty());
}

}  // namespace
}  // namespace kestrune
