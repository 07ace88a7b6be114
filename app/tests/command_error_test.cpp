#include "app/command_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/json_check.hpp"
#include "engine/default_strategy.hpp"
#include "engine/strategy_json.hpp"
#include "json/write.hpp"

namespace kestrune {
namespace {

using testing::members_sorted;
using testing::parsed;

SweepError zero_size_point() {
  SweepError error;
  error.kind = SweepError::Kind::backtest;
  error.backtest.kind = BacktestError::Kind::zero_size;
  return error;
}

struct Case {
  CommandError error;
  const char* json;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {CommandError::no_chain(), R"({"error":"no_chain"})"},
      {CommandError::no_source(), R"({"error":"no_source"})"},
      {CommandError::cancelled(), R"({"error":"cancelled"})"},
      {CommandError::underlying_mismatch(" As Built. "),
       R"({"detail":" As Built. ","error":"underlying_mismatch"})"},
      {CommandError::request("end date precedes start date"),
       R"({"detail":"end date precedes start date","error":"request"})"},
      {CommandError::save("Permission denied"), R"({"detail":"Permission denied","error":"save"})"},
      {CommandError::internal("command x failed: boom"),
       R"({"detail":"command x failed: boom","error":"internal"})"},
      {CommandError::theta(TerminalError::unreachable("http://127.0.0.1:25503/v3", "refused")),
       R"({"detail":{"detail":{"cause":"refused","url":"http://127.0.0.1:25503/v3"},"error":"unreachable"},"error":"theta"})"},
      {CommandError::theta(TerminalError::api(403, "PERMISSION", "no")),
       R"({"detail":{"detail":{"message":"no","name":"PERMISSION","status":403},"error":"api"},"error":"theta"})"},
      {CommandError::theta(TerminalError::parse("bad page")),
       R"({"detail":{"detail":"bad page","error":"parse"},"error":"theta"})"},
      {CommandError::theta(TerminalError::request("timed out")),
       R"({"detail":{"detail":"timed out","error":"request"},"error":"theta"})"},
      {CommandError::databento(DatabentoError::unreachable("https://127.0.0.1/v0", "reset")),
       R"({"detail":{"detail":{"cause":"reset","url":"https://127.0.0.1/v0"},"error":"unreachable"},"error":"databento"})"},
      {CommandError::databento(DatabentoError::api(401, "bad key")),
       R"({"detail":{"detail":{"detail":"bad key","status":401},"error":"api"},"error":"databento"})"},
      {CommandError::databento(DatabentoError::parse("not json")),
       R"({"detail":{"detail":"not json","error":"parse"},"error":"databento"})"},
      {CommandError::databento(DatabentoError::request("3 days need a key")),
       R"({"detail":{"detail":"3 days need a key","error":"request"},"error":"databento"})"},
      {CommandError::store(StoreError::key("root is empty")),
       R"({"detail":{"detail":"root is empty","error":"key"},"error":"store"})"},
      {CommandError::store(StoreError::format("/d/20240102.parquet", "no footer")),
       R"({"detail":{"detail":{"cause":"no footer","path":"/d/20240102.parquet"},"error":"format"},"error":"store"})"},
      {CommandError::store(StoreError::io("/d", "disk full")),
       R"({"detail":{"detail":{"cause":"disk full","path":"/d"},"error":"io"},"error":"store"})"},
      {CommandError::backtest(BacktestError{BacktestError::Kind::no_legs, ""}),
       R"({"detail":{"error":"no_legs"},"error":"backtest"})"},
      {CommandError::backtest(BacktestError{BacktestError::Kind::bad_time, "9:7x"}),
       R"({"detail":{"detail":"9:7x","error":"bad_time"},"error":"backtest"})"},
      {CommandError::sweep(zero_size_point()),
       R"({"detail":{"detail":{"error":"zero_size"},"error":"backtest"},"error":"sweep"})"},
      {CommandError::library(LibraryError::malformed("expected value at line 1 column 1")),
       R"({"detail":{"detail":"expected value at line 1 column 1","error":"malformed"},"error":"library"})"},
      {CommandError::library(LibraryError::io("denied")),
       R"({"detail":{"detail":"denied","error":"io"},"error":"library"})"},
      {CommandError::library(LibraryError::unnamed()),
       R"({"detail":{"error":"unnamed"},"error":"library"})"},
      {CommandError::settings(SettingsError::malformed("trailing characters")),
       R"({"detail":{"detail":"trailing characters","error":"malformed"},"error":"settings"})"},
      {CommandError::settings(SettingsError::io("denied")),
       R"({"detail":{"detail":"denied","error":"io"},"error":"settings"})"},
  };
  return all;
}

TEST(CommandErrorJson, EveryKindAndLowerKindInItsNestedForm) {
  for (const Case& c : cases()) {
    const json::Value value = to_invoke_error(c.error);
    EXPECT_EQ(value, parsed(c.json)) << c.json;
    EXPECT_TRUE(members_sorted(value)) << c.json;
  }
}

TEST(CommandErrorJson, CoversEveryKind) {
  std::vector<bool> seen(14, false);
  for (const Case& c : cases()) seen[static_cast<std::size_t>(c.error.kind)] = true;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_TRUE(seen[i]) << command_error_kind_name(static_cast<CommandError::Kind>(i));
  }
}

TEST(CommandErrorJson, WritesDetailBeforeErrorAndStatusAsANumber) {
  const auto error = CommandError::theta(TerminalError::api(429, "OS_LIMIT", "slow down"));
  EXPECT_EQ(
      json::to_text(command_error_json(error)),
      R"({"detail":{"detail":{"message":"slow down","name":"OS_LIMIT","status":429},"error":"api"},"error":"theta"})");
}

TEST(StrategyListJson, WritesTheStrategiesInListOrder) {
  EXPECT_EQ(strategy_list_json({}), "[]");
  StrategySpec first = default_strategy_spec();
  StrategySpec second = first;
  second.name = "Second";
  std::string one;
  strategy_spec_json(first, one);
  std::string two;
  strategy_spec_json(second, two);
  EXPECT_EQ(strategy_list_json({first, second}), "[" + one + "," + two + "]");
}

}  // namespace
}  // namespace kestrune
