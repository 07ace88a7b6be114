// The synchronous commands through the dispatcher, as the page calls them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/loaded_chain.hpp"
#include "app/tests/fake_host.hpp"
#include "app/tests/json_check.hpp"
#include "engine/default_strategy.hpp"
#include "engine/pricing.hpp"
#include "engine/strategy_json.hpp"
#include "json/write.hpp"

namespace kestrune {
namespace {

using testing::FakeHost;
using testing::parsed;
using testing::Reply;

constexpr const char* kPrice =
    R"({"option_type":"call","spot":100,"strike":100,"years_to_expiry":1,"sigma":0.2,"rate":0.05,"dividend_yield":0})";

json::Value args(const std::string& text) {
  return parsed(text);
}

std::string spec_text() {
  std::string out;
  strategy_spec_json(default_strategy_spec(), out);
  return out;
}

TEST(SyncCommands, RefuseArgumentsWithTheBridgeTexts) {
  FakeHost host;
  const std::string no_legs = [] {
    StrategySpec spec = default_strategy_spec();
    spec.legs.clear();
    std::string out;
    strategy_spec_json(spec, out);
    return out;
  }();
  struct Case {
    const char* command;
    std::string args;
    std::string refusal;  // after "invalid args `req` for command `CMD`: "
  };
  const Case cases[] = {
      {"price_option", "{}", "command price_option missing required key req"},
      {"price_option", R"({"Req":{}})", "command price_option missing required key req"},
      {"price_option", "[1]", "command price_option missing required key req"},
      {"price_option", R"({"req":5})", "invalid type: integer `5`, expected struct PriceRequest"},
      {"price_option",
       R"({"req":{"option_type":"call","spot":100,"strike":"100","years_to_expiry":1,"sigma":0.2,"rate":0.05,"dividend_yield":0}})",
       "invalid type: string \"100\", expected f64"},
      {"price_option",
       R"({"req":{"option_type":"call","spot":100,"strike":100,"years_to_expiry":1,"rate":0.05,"dividend_yield":0}})",
       "missing field `sigma`"},
      {"price_option", R"({"req":{"option_type":"call","rate":0.05}})", "missing field `spot`"},
      {"price_option",
       R"({"req":{"option_type":"call","spot":null,"strike":100,"years_to_expiry":1,"sigma":0.2,"rate":0.05,"dividend_yield":0}})",
       "invalid type: null, expected f64"},
      {"price_option",
       R"({"req":{"option_type":"call","spot":true,"strike":100,"years_to_expiry":1,"sigma":0.2,"rate":0.05,"dividend_yield":0}})",
       "invalid type: boolean `true`, expected f64"},
      {"price_option", R"({"req":["call",100,100,1,0.2,0.05]})",
       "invalid length 6, expected struct PriceRequest with 7 elements"},
      {"price_option", R"({"req":["call",100,100,1,0.2,0.05,0,9]})",
       "invalid length 8, expected fewer elements in array"},
      {"price_option",
       R"({"req":{"option_type":"straddle","spot":100,"strike":100,"years_to_expiry":1,"sigma":0.2,"rate":0.05,"dividend_yield":0}})",
       "unknown variant `straddle`, expected `call` or `put`"},
      {"solve_iv", R"({"req":{"option_type":"put","spot":100}})", "missing field `price`"},
      {"run_synthetic_backtest", R"({"req":{"spec":)" + spec_text() + R"(,"synth":null}})",
       "invalid type: null, expected struct SynthConfig"},
      {"run_synthetic_backtest", R"({"req":[]})",
       "invalid length 0, expected struct BacktestRequest with 2 elements"},
      {"run_synthetic_backtest", R"({"req":[)" + spec_text() + ",null,3]}",
       "invalid type: null, expected struct SynthConfig"},
      {"run_synthetic_backtest", R"({"req":{"synth":null}})",
       "invalid type: null, expected struct SynthConfig"},
      {"run_synthetic_backtest", R"({"req":{}})", "missing field `spec`"},
      {"run_synthetic_sweep", R"({"req":{}})", "missing field `sweep`"},
  };
  for (const Case& c : cases) {
    Reply reply = host.call(c.command, args(c.args));
    EXPECT_FALSE(reply.ok) << c.args;
    EXPECT_EQ(reply.rejection, json::Value("invalid args `req` for command `" +
                                           std::string(c.command) + "`: " + c.refusal))
        << c.args;
  }
  Reply bytes = host.wait(host.deliver("solve_iv", Bytes{'{', '}'}));
  EXPECT_EQ(bytes.rejection,
            json::Value(std::string("invalid args `req` for command `solve_iv`: command solve_iv "
                                    "expected a value for key req but the IPC call used a bytes "
                                    "payload")));
}

TEST(SyncCommands, PriceOptionAnswersThePricingFunctions) {
  FakeHost host;
  Reply reply = host.call("price_option", args(std::string(R"({"req":)") + kPrice + R"(,"x":1})"));
  ASSERT_TRUE(reply.ok);
  const double price = bs_price(OptionType::call, 100, 100, 1, 0.2, 0.05, 0);
  const Greeks greeks = option_greeks(OptionType::call, 100, 100, 1, 0.2, 0.05, 0);
  std::string expected = R"({"price":)";
  json::write_json_number(expected, price);
  for (auto [name, value] : {std::pair{"delta", greeks.delta},
                             {"gamma", greeks.gamma},
                             {"theta", greeks.theta},
                             {"vega", greeks.vega},
                             {"rho", greeks.rho}}) {
    expected +=
        std::string(name == std::string("delta") ? R"(,"greeks":{")" : R"(,")") + name + "\":";
    json::write_json_number(expected, value);
  }
  expected += "}}";
  EXPECT_EQ(reply.text, expected);
  EXPECT_NEAR(parsed(reply.text).find("price")->as_double(), 10.4506, 1e-4);

  // The array form in declared order, with an extra member ignored in the object form.
  Reply array = host.call("price_option", args(R"({"req":["call",100,100,1,0.2,0.05,0]})"));
  EXPECT_EQ(array.text, reply.text);

  // At expiry: the intrinsic value, and every greek but delta zero.
  Reply expired = host.call(
      "price_option",
      args(
          R"({"req":{"option_type":"put","spot":90,"strike":100,"years_to_expiry":0,"sigma":0.2,"rate":0.05,"dividend_yield":0}})"));
  json::Value value = parsed(expired.text);
  EXPECT_EQ(value.find("price")->as_double(), 10.0);
  EXPECT_EQ(value.find("greeks")->find("gamma")->as_double(), 0.0);
}

TEST(SyncCommands, SolveIvAnswersTheVolatilityOrNull) {
  FakeHost host;
  const double price = bs_price(OptionType::call, 100, 100, 1, 0.2, 0.05, 0);
  std::string request = R"({"req":{"option_type":"call","price":)";
  json::write_json_number(request, price);
  request += R"(,"spot":100,"strike":100,"years_to_expiry":1,"rate":0.05,"dividend_yield":0}})";
  Reply found = host.call("solve_iv", args(request));
  ASSERT_TRUE(found.ok);
  EXPECT_NEAR(parsed(found.text).as_double(), 0.2, 1e-6);

  for (const char* price_text : {"0", "1000", "-1"}) {
    Reply none = host.call(
        "solve_iv",
        args(std::string(R"({"req":{"option_type":"call","price":)") + price_text +
             R"(,"spot":100,"strike":100,"years_to_expiry":1,"rate":0.05,"dividend_yield":0}})"));
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.text, "null") << price_text;
  }
}

TEST(SyncCommands, DefaultStrategyFollowsTheLoadedChainsUnderlying) {
  FakeHost host;
  Reply before = host.call("default_strategy");
  ASSERT_TRUE(before.ok);
  EXPECT_EQ(before.text, spec_text());
  EXPECT_EQ(parsed(before.text).find("underlying")->as_string(), "SYNTH");

  host.state().current_chain.replace(make_loaded_chain("SPXW", "SPX", {}, {}));
  StrategySpec on_chain = default_strategy_spec();
  on_chain.underlying = "SPX";
  std::string expected;
  strategy_spec_json(on_chain, expected);
  EXPECT_EQ(host.call("default_strategy").text, expected);

  // The sweep's base keeps the built-in underlying.
  json::Value sweep = parsed(host.call("default_sweep").text);
  EXPECT_EQ(sweep.find("base")->find("underlying")->as_string(), "SYNTH");
}

TEST(SyncCommands, DefaultSweepHasTheTwoAxes) {
  FakeHost host;
  json::Value sweep = parsed(host.call("default_sweep").text);
  EXPECT_EQ(*sweep.find("base"), parsed(spec_text()));
  const json::Array& axes = sweep.find("axes")->as_array();
  ASSERT_EQ(axes.size(), 2u);
  EXPECT_EQ(axes[0], parsed(R"({"axis":"profit_target_pct","values":[25.0,50.0,75.0]})"));
  EXPECT_EQ(axes[1], parsed(R"({"axis":"stop_loss_pct","values":[100.0,150.0,200.0,300.0]})"));
}

TEST(SyncCommands, LoadedChainAnswersNullThenTheSummary) {
  FakeHost host;
  EXPECT_EQ(host.call("loaded_chain").text, "null");
  ChainSnapshot bar;
  bar.day = 19723;
  bar.minute = 570;
  bar.spot = 4770.5;
  bar.quotes = {OptionQuote{.strike = 4800, .bid = 1, .ask = 2, .expiry = 19724}};
  LoadReport report;
  report.days_cached = 1;
  host.state().current_chain.replace(make_loaded_chain("SPXW", "SPX", {bar}, report));
  EXPECT_EQ(host.call("loaded_chain").text,
            R"({"option_root":"SPXW","underlying":"SPX","bars":1,"quotes":1,"expiries":1,)"
            R"("first":{"date":19723,"minute_et":570},"last":{"date":19723,"minute_et":570},)"
            R"("spot":4770.5,"source":{"pulled_from":null,"days_cached":1,"days_pulled":0}})");
}

TEST(SyncCommands, SyntheticBacktestTakesTheDefaultMarketWhenSynthIsAbsent) {
  FakeHost host;
  const std::string spec = spec_text();
  Reply object = host.call("run_synthetic_backtest", args(R"({"req":{"spec":)" + spec + "}}"));
  ASSERT_TRUE(object.ok) << json::to_text(object.rejection);
  Reply array = host.call("run_synthetic_backtest", args(R"({"req":[)" + spec + "]}"));
  EXPECT_EQ(array.text, object.text);
  const std::string defaults =
      R"({"start_date":20000,"sessions":20,"bar_minutes":5,"start_spot":5000.0,"annual_vol":0.16,)"
      R"("implied_vol":0.18,"strike_step":25.0,"strikes_each_side":20,"expiries_ahead":3,)"
      R"("spread_pct":0.04,"min_half_spread":0.05,"seed":42,"rate":0.04,"dividend_yield":0.0})";
  Reply written_out = host.call("run_synthetic_backtest", args(R"({"req":{"spec":)" + spec +
                                                               R"(,"synth":)" + defaults + "}}"));
  EXPECT_EQ(written_out.text, object.text);
}

TEST(SyncCommands, ARefusedSyntheticRunRejectsWithTheEngineErrorItself) {
  FakeHost host;
  StrategySpec no_legs = default_strategy_spec();
  no_legs.legs.clear();
  std::string spec;
  strategy_spec_json(no_legs, spec);
  Reply backtest = host.call("run_synthetic_backtest", args(R"({"req":{"spec":)" + spec + "}}"));
  EXPECT_EQ(backtest.rejection, parsed(R"({"error":"no_legs"})"));

  // 101 x 100 grid points: more than 10,000.
  std::string values = "[";
  for (int i = 0; i < 101; ++i) values += (i ? ",1" : "1");
  values += "]";
  std::string hundred = "[";
  for (int i = 0; i < 100; ++i) hundred += (i ? ",1" : "1");
  hundred += "]";
  Reply sweep = host.call("run_synthetic_sweep",
                          args(R"({"req":{"sweep":{"base":)" + spec_text() +
                               R"(,"axes":[{"axis":"entry_dte","values":)" + values +
                               R"(},{"axis":"contracts","values":)" + hundred + "}]}}}"));
  ASSERT_FALSE(sweep.ok);
  EXPECT_EQ(sweep.rejection.find("error")->as_string(), "too_many_combinations");
}

}  // namespace
}  // namespace kestrune
