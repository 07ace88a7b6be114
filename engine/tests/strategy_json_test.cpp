// The strategy records' JSON form: the golden default text, the library file's pretty layout and
// spec_argument.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/default_strategy.hpp"
#include "engine/strategy_json.hpp"
#include "engine/tests/strategy_print.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"

namespace kestrune {
namespace {

// The exact compact bytes the writer must give the default strategy: members in declaration order
// with no spaces, doubles always with a fractional part (2.0, 100000.0) while counts stay integers
// (quantity 1, dte 0), and absent optionals written as null rather than left out.
constexpr std::string_view kDefaultText =
    R"({"name":"0DTE iron condor","underlying":"SYNTH","legs":[{"option_type":"put","side":"short","quantity":1,"strike":{"mode":"delta","value":0.16},"dte_override":null},{"option_type":"put","side":"long","quantity":1,"strike":{"mode":"offset_pct","value":-2.0},"dte_override":null},{"option_type":"call","side":"short","quantity":1,"strike":{"mode":"delta","value":0.16},"dte_override":null},{"option_type":"call","side":"long","quantity":1,"strike":{"mode":"offset_pct","value":2.0},"dte_override":null}],"entry":{"dte":0,"time_et":"09:35","frequency":{"mode":"daily"},"max_concurrent":1},"exit":{"profit_target_pct":50.0,"stop_loss_pct":200.0,"time_et":"15:45","at_dte":null,"max_days_in_trade":null},"sizing":{"mode":"contracts","value":1},"config":{"starting_capital":100000.0,"commission_per_contract":0.65,"slippage":0.5,"contract_multiplier":100.0,"margin_model":"index","settlement":"pm"}})";

// The same record in the pretty layout: two-space indent, a space after each colon, each member of
// an object or array on its own line, and no newline after the closing brace.
constexpr std::string_view kDefaultPretty = R"({
  "name": "0DTE iron condor",
  "underlying": "SYNTH",
  "legs": [
    {
      "option_type": "put",
      "side": "short",
      "quantity": 1,
      "strike": {
        "mode": "delta",
        "value": 0.16
      },
      "dte_override": null
    },
    {
      "option_type": "put",
      "side": "long",
      "quantity": 1,
      "strike": {
        "mode": "offset_pct",
        "value": -2.0
      },
      "dte_override": null
    },
    {
      "option_type": "call",
      "side": "short",
      "quantity": 1,
      "strike": {
        "mode": "delta",
        "value": 0.16
      },
      "dte_override": null
    },
    {
      "option_type": "call",
      "side": "long",
      "quantity": 1,
      "strike": {
        "mode": "offset_pct",
        "value": 2.0
      },
      "dte_override": null
    }
  ],
  "entry": {
    "dte": 0,
    "time_et": "09:35",
    "frequency": {
      "mode": "daily"
    },
    "max_concurrent": 1
  },
  "exit": {
    "profit_target_pct": 50.0,
    "stop_loss_pct": 200.0,
    "time_et": "15:45",
    "at_dte": null,
    "max_days_in_trade": null
  },
  "sizing": {
    "mode": "contracts",
    "value": 1
  },
  "config": {
    "starting_capital": 100000.0,
    "commission_per_contract": 0.65,
    "slippage": 0.5,
    "contract_multiplier": 100.0,
    "margin_model": "index",
    "settlement": "pm"
  }
})";

// The string overload of strategy_spec_json is the one whose output must match the compact golden
// text, so it is the default layout.
std::string compact(const StrategySpec& spec) {
  std::string out;
  strategy_spec_json(spec, out);
  return out;
}

// The layout is chosen by the json::Writer built here, not by the spec writer, which only receives
// the writer.
std::string pretty(const StrategySpec& spec) {
  std::string out;
  json::Writer writer(out, json::Layout::pretty);
  strategy_spec_json(spec, writer);
  return out;
}

TEST(StrategySpecJson, DefaultStrategyWritesTheGoldenText) {
  EXPECT_EQ(compact(default_strategy_spec()), kDefaultText);
}

// The golden text is read two ways: parsed and then converted in argument mode, and through
// json::read_text, which takes the text and the reader function itself. Both results must write
// back to the identical bytes.
TEST(StrategySpecJson, GoldenTextReadsBackToTheSameBytesInBothModes) {
  auto value = json::parse(kDefaultText);
  ASSERT_TRUE(value);
  auto argument = strategy_spec_from_json(*value, json::Mode::argument);
  ASSERT_TRUE(argument) << argument.error().text();
  // A mismatch prints each strategy as JSON through PrintTo from strategy_print.hpp.
  EXPECT_EQ(*argument, default_strategy_spec());
  EXPECT_EQ(compact(*argument), kDefaultText);

  auto text = json::read_text(kDefaultText, strategy_spec_from_json);
  ASSERT_TRUE(text) << text.error().text();
  EXPECT_EQ(compact(*text), kDefaultText);
}

TEST(StrategySpecJson, PrettyLayoutForTheLibraryFile) {
  EXPECT_EQ(pretty(default_strategy_spec()), kDefaultPretty);
  auto text = json::read_text(kDefaultPretty, strategy_spec_from_json);
  ASSERT_TRUE(text) << text.error().text();
  EXPECT_EQ(*text, default_strategy_spec());

  StrategySpec no_legs = default_strategy_spec();
  no_legs.legs.clear();
  // An empty legs vector stays on one line as "[]" at the two-space depth instead of opening a
  // bracketed block. The search includes the newlines on both sides, so the whole line must match.
  EXPECT_NE(pretty(no_legs).find("\n  \"legs\": [],\n"), std::string::npos) << pretty(no_legs);
}

TEST(StrategySpecJson, AbsentAndNonFiniteValuesAreWrittenAsNull) {
  StrategySpec spec = default_strategy_spec();
  // Value-initialising exit leaves all five exit rules absent, and each must still be written as a
  // member holding null.
  spec.exit = {};
  spec.legs[0].dte_override = 3;
  spec.entry.frequency = {FrequencyMode::every_n_days, 7};
  // This is percent sizing with contracts 0 and value 5. The written form holds only mode and
  // value, so the contracts count does not appear, and 5 comes out as 5.0 because the value is a
  // double.
  spec.sizing = {SizingMode::percent_of_capital, 0, 5};
  // An infinite double has no JSON number form, so it is written as null, as the starting_capital
  // check below confirms.
  spec.config.starting_capital = std::numeric_limits<double>::infinity();
  spec.config.settlement = Settlement::am;
  const std::string text = compact(spec);
  EXPECT_NE(text.find(R"("exit":{"profit_target_pct":null,"stop_loss_pct":null,"time_et":null,)"
                      R"("at_dte":null,"max_days_in_trade":null})"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("quantity":1,"strike":{"mode":"delta","value":0.16},"dte_override":3})"),
            std::string::npos);
  EXPECT_NE(text.find(R"("frequency":{"mode":"every_n_days","value":7})"), std::string::npos);
  EXPECT_NE(text.find(R"("sizing":{"mode":"percent_of_capital","value":5.0})"), std::string::npos);
  EXPECT_NE(text.find(R"("starting_capital":null,)"), std::string::npos);
  EXPECT_NE(text.find(R"("settlement":"am"})"), std::string::npos);

  // Read back, a null switches an exit rule off and is refused anywhere else.
  StrategySpec exit_nan = default_strategy_spec();
  // A NaN stop loss is written as null. Reading that null back gives an absent stop loss, so after
  // the round trip the rule is off rather than holding NaN.
  exit_nan.exit.stop_loss_pct = std::nan("");
  auto back = json::read_text(compact(exit_nan), strategy_spec_from_json);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->exit.stop_loss_pct);
  // The text built above carries null for starting_capital, which is not optional, so reading it
  // must be refused with the f64 type message.
  auto refused = json::read_text(text, strategy_spec_from_json);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "invalid type: null, expected f64");
}

// Each call must build a fresh value: editing one result, including removing a leg, must not
// change what the next call returns.
TEST(StrategySpecJson, EachDefaultIsANewValue) {
  StrategySpec first = default_strategy_spec();
  first.underlying = "SPX";
  first.legs.pop_back();
  EXPECT_EQ(default_strategy_spec().underlying, "SYNTH");
  EXPECT_EQ(default_strategy_spec().legs.size(), 4u);
}

// spec_argument reads the "spec" member of a command's arguments and prefixes any refusal with the
// argument and command names. A null arguments value is refused with the same text as an object
// without spec.
TEST(SpecArgument, RefusesWithTheBridgeText) {
  // Wraps the golden text as the value of "spec", the shape a command's argument object takes.
  auto args = json::parse(std::string(R"({"spec":)") + std::string(kDefaultText) + "}");
  ASSERT_TRUE(args);
  EXPECT_EQ(spec_argument("save_strategy", *args), default_strategy_spec());

  const struct {
    std::string_view arguments;
    std::string_view refusal;
  } cases[] = {
      {"{}",
       "invalid args `spec` for command `save_strategy`: command save_strategy missing "
       "required key spec"},
      {"null",
       "invalid args `spec` for command `save_strategy`: command save_strategy missing "
       "required key spec"},
      {R"({"spec": {"name": 1}})",
       "invalid args `spec` for command `save_strategy`: invalid type: integer `1`, expected a "
       "string"},
      {R"({"spec": {"name": "x"}})",
       "invalid args `spec` for command `save_strategy`: missing field `underlying`"},
  };
  for (const auto& c : cases) {
    auto parsed = json::parse(c.arguments);
    ASSERT_TRUE(parsed);
    auto read = spec_argument("save_strategy", *parsed);
    ASSERT_FALSE(read) << c.arguments;
    EXPECT_EQ(read.error(), c.refusal);
  }
}

}  // namespace
}  // namespace kestrune
