/*
 * Checks the JSON form of sweep specs, sweep axes, sweep results and sweep errors: the exact text
 * written, that written text reads back to an equal value, and the exact message each malformed
 * input is refused with. Most reads go through read_argument, which parses the text and reads it
 * in argument mode. json::read_text is used where text mode must also agree, or where it differs,
 * as with a key given twice. An axis is read either as an object tagged by `axis` or as an array
 * of the tag followed by its fields in order.
 */
#include "engine/sweep_json.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/default_strategy.hpp"
#include "engine/strategy_json.hpp"
#include "json/parse.hpp"

namespace kestrune {
namespace {

// Parses the text, applies the reader in json::Mode::argument and keeps only the message of a read
// failure, so case tables can compare whole std::expected values; EXPECT_TRUE reports a malformed
// case input along with the input itself.
template <class R>
std::expected<json::read_type<R>, std::string> read_argument(const std::string& text,
                                                             const R& reader) {
  const auto parsed = json::parse(text);
  EXPECT_TRUE(parsed) << text;
  auto read = reader(*parsed, json::Mode::argument);
  if (!read) return std::unexpected(read.error().message);
  return std::move(*read);
}

SweepSpec default_sweep() {
  SweepSpec spec;
  spec.base = default_strategy_spec();
  spec.axes = {{SweepAxis::ProfitTargetPct{{25.0, 50.0, 75.0}}},
               {SweepAxis::StopLossPct{{100.0, 150.0, 200.0, 300.0}}}};
  return spec;
}

TEST(SweepSpecJson, DefaultSweepText) {
  std::string base;
  strategy_spec_json(default_strategy_spec(), base);
  // The base is expected in exactly the text strategy_spec_json writes for it alone, followed by
  // the axes; each axis is an object with `axis` before `values`, and whole floats keep a trailing
  // .0, as in 25.0.
  EXPECT_EQ(sweep_spec_json(default_sweep()),
            R"({"base":)" + base +
                R"(,"axes":[{"axis":"profit_target_pct","values":[25.0,50.0,75.0]},)"
                R"({"axis":"stop_loss_pct","values":[100.0,150.0,200.0,300.0]}]})");
}

// Puts one axis of every kind in a single spec with edge values: the largest u32 and u64, time
// strings that are empty or not valid times and must pass through unchanged, nulls for off values,
// a tiny float and an axis with no values.
TEST(SweepSpecJson, EveryAxisKindReadsBackEqual) {
  SweepSpec spec = default_sweep();
  spec.axes = {
      {SweepAxis::EntryDte{{0, 4294967295u}}},
      {SweepAxis::EntryTime{{"09:35", "", " 9:75"}}},
      {SweepAxis::ProfitTargetPct{{std::nullopt, 50.5}}},
      {SweepAxis::StopLossPct{{1e-7, std::nullopt}}},
      {SweepAxis::ExitTime{{"15:45", std::nullopt}}},
      {SweepAxis::ExitAtDte{{std::nullopt, 3}}},
      {SweepAxis::MaxDaysInTrade{{7, std::nullopt}}},
      {SweepAxis::Contracts{{1, 2}}},
      {SweepAxis::PercentOfCapital{{5.0, 12.25}}},
      {SweepAxis::LegStrike{18446744073709551615u, {0.16, -2.0}}},
      {SweepAxis::EntryDte{{}}},
  };
  const std::string text = sweep_spec_json(spec);
  // In the leg_strike form `leg` sits between the tag and the values, and the largest u64 is
  // written as exact digits.
  EXPECT_NE(text.find(R"({"axis":"leg_strike","leg":18446744073709551615,"values":[0.16,-2.0]})"),
            std::string::npos);
  // An off value is written as null inside the values array, and the tiny value below keeps
  // exponent form, 1e-7.
  EXPECT_NE(text.find(R"({"axis":"exit_at_dte","values":[null,3]})"), std::string::npos);
  EXPECT_NE(text.find(R"({"axis":"stop_loss_pct","values":[1e-7,null]})"), std::string::npos);
  // Argument mode and text mode must both read the written text back to the same spec.
  EXPECT_EQ(read_argument(text, sweep_spec_from_json), spec);
  const auto from_text = json::read_text(text, sweep_spec_from_json);
  ASSERT_TRUE(from_text) << from_text.error().text();
  EXPECT_EQ(*from_text, spec);
}

TEST(SweepAxisFromJson, Cases) {
  using Axis = SweepAxis;
  // The ten tags in the order every unknown-variant message lists them; tags match
  // case-sensitively, so `Contracts` is refused.
  const std::string ten =
      "one of `entry_dte`, `entry_time`, `profit_target_pct`, `stop_loss_pct`, `exit_time`, "
      "`exit_at_dte`, `max_days_in_trade`, `contracts`, `percent_of_capital`, `leg_strike`";
  // The rows show the reading rules: an integer is accepted where f64 is expected, but a float
  // such as 2.0 is refused where an integer is; a negative is refused for unsigned fields; null is
  // accepted only among values that can be off; a `leg` member on an axis without one is ignored.
  // The array form takes the tag, then the fields in order, so leg_strike needs its leg before its
  // values, and too few or too many elements are refused.
  const struct {
    std::string text;
    std::expected<SweepAxis, std::string> expected;
  } cases[] = {
      {R"({"axis":"stop_loss_pct","values":[null,100]})",
       Axis{Axis::StopLossPct{{std::nullopt, 100.0}}}},
      {R"({"axis":"contracts","values":[null]})",
       std::unexpected("invalid type: null, expected u32")},
      {R"({"axis":"contracts","values":[2.0]})",
       std::unexpected("invalid type: floating point `2.0`, expected u32")},
      {R"({"axis":"percent_of_capital","values":[5]})", Axis{Axis::PercentOfCapital{{5.0}}}},
      {R"({"axis":"percent_of_capital","values":[null]})",
       std::unexpected("invalid type: null, expected f64")},
      {R"({"axis":"entry_dte","leg":3,"values":[0,1]})", Axis{Axis::EntryDte{{0, 1}}}},
      {R"({"axis":"entry_dte","values":[-1]})",
       std::unexpected("invalid value: integer `-1`, expected u32")},
      {R"({"axis":"entry_time","values":[null]})",
       std::unexpected("invalid type: null, expected a string")},
      {R"({"axis":"leg_strike","values":[0.1]})", std::unexpected("missing field `leg`")},
      {R"({"axis":"leg_strike","leg":1,"values":[0.1,5]})", Axis{Axis::LegStrike{1, {0.1, 5.0}}}},
      {R"({"axis":"leg_strike","leg":1.0,"values":[0.1]})",
       std::unexpected("invalid type: floating point `1.0`, expected u64")},
      {R"({"values":[1]})", std::unexpected("missing field `axis`")},
      {R"({"axis":"exit_dte"})", std::unexpected("unknown variant `exit_dte`, expected " + ten)},
      {R"({"axis":"Contracts","values":[1]})",
       std::unexpected("unknown variant `Contracts`, expected " + ten)},
      {R"({"axis":{"contracts":null},"values":[1]})",
       std::unexpected("invalid type: map, expected variant identifier")},
      {R"({"axis":"max_days_in_trade"})", std::unexpected("missing field `values`")},
      {R"({"axis":"max_days_in_trade","values":{}})",
       std::unexpected("invalid type: map, expected a sequence")},
      {R"({"axis":"exit_time","values":["15:45",null,"25:00"]})",
       Axis{Axis::ExitTime{{"15:45", std::nullopt, "25:00"}}}},
      {R"({"axis":"exit_at_dte","values":[null,0]})", Axis{Axis::ExitAtDte{{std::nullopt, 0}}}},
      {R"({"axis":"profit_target_pct","values":[]})", Axis{Axis::ProfitTargetPct{}}},
      {R"(["stop_loss_pct",[50,null]])", Axis{Axis::StopLossPct{{50.0, std::nullopt}}}},
      {R"(["leg_strike",2,[0.3]])", Axis{Axis::LegStrike{2, {0.3}}}},
      {R"(["leg_strike",[0.3]])", std::unexpected("invalid type: sequence, expected u64")},
      {R"(["leg_strike",2])",
       std::unexpected(
           "invalid length 1, expected struct variant SweepAxis::LegStrike with 2 elements")},
      {R"(["contracts"])",
       std::unexpected(
           "invalid length 0, expected struct variant SweepAxis::Contracts with 1 element")},
      {R"(["contracts",[1],[2]])",
       std::unexpected("invalid length 2, expected fewer elements in array")},
      {R"([])", std::unexpected("missing field `axis`")},
      {R"(["Contracts",[1]])", std::unexpected("unknown variant `Contracts`, expected " + ten)},
      {R"("contracts")",
       std::unexpected(
           R"(invalid type: string "contracts", expected internally tagged enum SweepAxis)")},
      {R"(null)", std::unexpected("invalid type: null, expected internally tagged enum SweepAxis")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_argument(c.text, sweep_axis_from_json), c.expected) << c.text;
  }
}

// An empty values list is accepted in both forms, but an array that stops after the tag is
// refused, with the message naming the variant as SweepAxis::PercentOfCapital and its one expected
// element.
TEST(SweepAxisFromJson, VariantRecordNamedInErrors) {
  EXPECT_EQ(read_argument(R"({"axis":"entry_dte","values":[]})", sweep_axis_from_json),
            SweepAxis{SweepAxis::EntryDte{}});
  EXPECT_EQ(read_argument(R"(["max_days_in_trade",[]])", sweep_axis_from_json),
            SweepAxis{SweepAxis::MaxDaysInTrade{}});
  EXPECT_EQ(read_argument(R"(["percent_of_capital"])", sweep_axis_from_json),
            std::unexpected(std::string("invalid length 0, expected struct variant "
                                        "SweepAxis::PercentOfCapital with 1 element")));
}

// The same input, with `axis` given twice, is an error in text mode and an entry_dte axis in
// argument mode.
TEST(SweepAxisFromJson, TextModeRefusesATagGivenTwice) {
  const auto twice = json::read_text(R"({"axis":"contracts","axis":"entry_dte","values":[1]})",
                                     sweep_axis_from_json);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message, "duplicate field `axis`");
  // A command argument keeps the last of a name given twice.
  EXPECT_EQ(read_argument(R"({"axis":"contracts","axis":"entry_dte","values":[1]})",
                          sweep_axis_from_json),
            SweepAxis{SweepAxis::EntryDte{{1}}});
}

// A spec needs both `base` and `axes`, yet the third row reports the bad contracts value rather
// than the missing base, so errors inside present members come before missing-member errors. The
// array form needs exactly two elements, and a bare number is refused as the wrong type.
TEST(SweepSpecFromJson, Refusals) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {R"({"axes":[]})", "missing field `base`"},
      {R"({"base":null,"axes":[]})", "invalid type: null, expected struct StrategySpec"},
      {R"({"axes":[{"axis":"contracts","values":[0.5]}]})",
       "invalid type: floating point `0.5`, expected u32"},
      {R"([])", "invalid length 0, expected struct SweepSpec with 2 elements"},
      {R"(7)", "invalid type: integer `7`, expected struct SweepSpec"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_argument(c.text, sweep_spec_from_json), std::unexpected(c.error)) << c.text;
  }
}

// One axis with labels off and 100, and two runs: index 0 with filled-in statistics and index 1
// with default ones.
SweepResult two_run_result() {
  SweepResult result;
  result.axis_labels = {"stop loss %"};
  result.axis_values = {{"off", "100"}};
  BacktestStats stats;
  stats.trades = 2;
  stats.wins = 1;
  stats.losses = 1;
  stats.win_rate = 50;
  stats.profit_factor = 1.5;
  result.runs = {SweepRun{{0}, stats}, SweepRun{{1}, BacktestStats{}}};
  return result;
}

TEST(SweepResultJson, TextAndReadBack) {
  const SweepResult result = two_run_result();
  const std::string text = sweep_result_json(result);
  // Members are written in the order axis_labels, axis_values, runs, and in each run indices
  // before stats, with trades first.
  EXPECT_TRUE(text.starts_with(
      R"({"axis_labels":["stop loss %"],"axis_values":[["off","100"]],"runs":[{"indices":[0],)"
      R"("stats":{"trades":2,)"))
      << text;
  // Default statistics are written out in full, zeros included, with win_rate as 0.0 rather than
  // left out.
  EXPECT_NE(text.find(R"({"indices":[1],"stats":{"trades":0,"wins":0,"losses":0,"win_rate":0.0,)"),
            std::string::npos);
  EXPECT_EQ(read_argument(text, sweep_result_from_json), result);

  // With no axes there are no labels or values, but one run with empty indices still writes and
  // reads back.
  const SweepResult no_axes{{}, {}, {SweepRun{{}, BacktestStats{}}}};
  EXPECT_TRUE(sweep_result_json(no_axes).starts_with(
      R"({"axis_labels":[],"axis_values":[],"runs":[{"indices":[],"stats":{)"));
  EXPECT_EQ(read_argument(sweep_result_json(no_axes), sweep_result_from_json), no_axes);
}

// As with specs, an error inside a present member is reported before any missing member, so the
// third and fourth rows fail on their contents despite lacking other fields. Run indices are u64,
// and the array forms need three elements for a result and two for a run.
TEST(SweepResultFromJson, Refusals) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {R"({"axis_labels":[],"axis_values":[]})", "missing field `runs`"},
      {R"({"axis_labels":[1],"axis_values":[],"runs":[]})",
       "invalid type: integer `1`, expected a string"},
      {R"({"axis_values":["a"]})", R"(invalid type: string "a", expected a sequence)"},
      {R"({"runs":[{"indices":[-1]}]})", "invalid value: integer `-1`, expected u64"},
      {R"({"runs":[{"indices":[0]}]})", "missing field `stats`"},
      {R"({"runs":[[[0]]]})", "invalid length 1, expected struct SweepRun with 2 elements"},
      {R"([[],[]])", "invalid length 2, expected struct SweepResult with 3 elements"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_argument(c.text, sweep_result_from_json), std::unexpected(c.error)) << c.text;
  }
}

// Each error is written with `detail` before `error`, and the detail depends on the kind: the
// label for an empty axis, the number for a leg out of range or too many combinations, and a
// nested object of the same shape for a backtest error, whose own detail is dropped when its text
// is empty.
TEST(SweepErrorJson, Kinds) {
  SweepError empty;
  empty.kind = SweepError::Kind::empty_axis;
  empty.label = "stop loss %";
  SweepError leg;
  leg.kind = SweepError::Kind::leg_out_of_range;
  leg.number = 4;
  SweepError too_many;
  too_many.kind = SweepError::Kind::too_many_combinations;
  too_many.number = 18446744073709551615u;
  SweepError no_legs;
  no_legs.kind = SweepError::Kind::backtest;
  no_legs.backtest = {BacktestError::Kind::no_legs, ""};
  SweepError bad_time;
  bad_time.kind = SweepError::Kind::backtest;
  bad_time.backtest = {BacktestError::Kind::bad_time, "9:75"};
  const struct {
    SweepError error;
    const char* text;
  } cases[] = {
      {empty, R"({"detail":"stop loss %","error":"empty_axis"})"},
      {leg, R"({"detail":4,"error":"leg_out_of_range"})"},
      {too_many, R"({"detail":18446744073709551615,"error":"too_many_combinations"})"},
      {no_legs, R"({"detail":{"error":"no_legs"},"error":"backtest"})"},
      {bad_time, R"({"detail":{"detail":"9:75","error":"bad_time"},"error":"backtest"})"},
  };
  // json::to_text gives the exact spelling, so the largest u64 must come out as plain digits.
  for (const auto& c : cases) EXPECT_EQ(json::to_text(sweep_error_json(c.error)), c.text);
}

}  // namespace
}  // namespace kestrune
