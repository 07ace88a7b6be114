// The strategy reader's forms and refusals, each case read as a command argument and as file
// text. A case edits members of the default strategy's text and names what reading gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/default_strategy.hpp"
#include "engine/strategy_json.hpp"
#include "engine/tests/strategy_print.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"

namespace kestrune {
namespace {

// This marker is checked before the edit text would be parsed, so at an object member it deletes
// the member instead of setting it.
constexpr std::string_view kAbsent = "<absent>";

// A dotted path ("legs.0.strike") to a member to set; kAbsent removes it, "" names the root.
struct Edit {
  // Dotted steps from the root, made of object member names and array indices; every step before
  // the last must already exist.
  std::string_view path;
  // JSON text to parse and place at the path, or kAbsent.
  std::string_view json;
};

// One row of the table: edits applied in order to the default strategy's JSON, the refusal
// expected in each mode, and how the expected strategy differs from the default when reading
// succeeds.
struct Case {
  std::vector<Edit> edits;
  std::string_view argument;  // refusal as a command argument; empty when it reads
  std::string_view text;      // refusal as file text; empty when the same as argument
  // The default makes no change, so rows that read back to exactly the default strategy, such as
  // reordered or skipped members, can leave it out.
  std::function<void(StrategySpec&)> expect = [](StrategySpec&) {};  // change from the default
};

// Parses JSON written by the test. A parse failure is recorded as a test failure and a default
// Value is returned, so the test goes on instead of dereferencing an empty result.
json::Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : json::Value{};
}

// Splits the path on dots, walks every step but the last through arrays by index and objects by
// name, then sets, adds or removes the last step. For example, "legs.1.side" gives the steps legs,
// 1 and side: legs is found by name, 1 indexes the array, and side is set in that leg.
void apply(json::Value& root, const Edit& edit) {
  std::vector<std::string> steps;
  std::string path(edit.path);
  // The <= bound keeps a trailing empty segment. "a.b" yields "a" then "b" as start moves past
  // each dot, and an empty path yields one empty step.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t dot = path.find('.', start);
    if (dot == std::string::npos) dot = path.size();
    steps.push_back(path.substr(start, dot - start));
    start = dot + 1;
  }
  // The empty path replaces the whole document. It is tested after splitting because "" still
  // splits into one step.
  if (edit.path.empty()) {
    root = parsed(edit.json);
    return;
  }
  json::Value* at = &root;
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    if (at->kind() == json::Kind::array) {
      // at() throws out_of_range for an index past the end instead of walking off the array, and
      // std::stoul throws on a step that is not a number.
      at = &at->as_array().at(std::stoul(steps[i]));
    } else {
      auto& object = at->as_object();
      auto found = std::find_if(object.begin(), object.end(),
                                [&](const json::Member& m) { return m.name == steps[i]; });
      // An ASSERT in a void function returns only from apply, so a path naming a missing member
      // fails the test and this edit is not made.
      ASSERT_NE(found, object.end()) << edit.path;
      at = &found->value;
    }
  }
  // A final array step replaces the element in place; indices are never appended.
  if (at->kind() == json::Kind::array) {
    at->as_array().at(std::stoul(steps.back())) = parsed(edit.json);
    return;
  }
  auto& object = at->as_object();
  auto found = std::find_if(object.begin(), object.end(),
                            [&](const json::Member& m) { return m.name == steps.back(); });
  // Removing a member that is not there does nothing. Setting a missing member appends it after
  // all written members, so text-order rows see added members last.
  if (edit.json == kAbsent) {
    if (found != object.end()) object.erase(found);
  } else if (found != object.end()) {
    found->value = parsed(edit.json);
  } else {
    object.push_back({steps.back(), parsed(edit.json), {}});
  }
}

// Starts from the writer's compact text of the default strategy so every edit sees the real member
// order, applies the edits in sequence, and writes the result back to text with json::to_text.
std::string document(const Case& c) {
  std::string out;
  strategy_spec_json(default_strategy_spec(), out);
  json::Value root = parsed(out);
  for (const Edit& edit : c.edits) apply(root, edit);
  return json::to_text(root);
}

// Joins each edit as "path = json; " for the failure trace, so a failure shows which row produced
// it.
std::string describe(const Case& c) {
  std::string text;
  for (const Edit& edit : c.edits) {
    text += std::string(edit.path) + " = " + std::string(edit.json) + "; ";
  }
  return text;
}

// The table is built once in a function-local static and returned by reference. Its groups cover
// forms that read, wrong types, enumerations, tagged choices, missing members and array lengths,
// and which refusal wins when several apply.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      // Forms that read.
      {{{"exit", "{}"}}, "", "", [](StrategySpec& s) { s.exit = {}; }},
      {{{"exit", R"({"at_dte": 2, "max_days_in_trade": null, "time_et": ""})"}},
       "",
       "",
       [](StrategySpec& s) {
         // An exit object with only some members reads the rest as absent, so the expected exit
         // starts empty. An explicit null for max_days_in_trade is absent as well.
         s.exit = {};
         // An empty time string is kept as present text, not turned into absent.
         s.exit.time_et = "";
         // at_dte 2 is the one count this row sets.
         s.exit.at_dte = 2;
       }},
      {{{"config", kAbsent}}, "", ""},
      {{{"config.settlement", kAbsent}}, "", ""},
      {{{"config.settlement", R"({"am": null})"}},
       "",
       "",
       [](StrategySpec& s) { s.config.settlement = Settlement::am; }},
      {{{"config.starting_capital", "5000"}},
       "",
       "",
       [](StrategySpec& s) { s.config.starting_capital = 5000; }},
      {{{"config", R"([1, 2, 0.25, 10, "cash"])"}},
       "",
       "",
       [](StrategySpec& s) { s.config = {1, 2, 0.25, 10, MarginModel::cash, Settlement::pm}; }},
      {{{"legs.1.side", R"({"short": null})"}},
       "",
       "",
       [](StrategySpec& s) { s.legs[1].side = Side::short_; }},
      {{{"legs.0.dte_override", kAbsent}, {"legs.1.dte_override", "3"}},
       "",
       "",
       [](StrategySpec& s) { s.legs[1].dte_override = 3; }},
      {{{"legs.0.strike", R"({"value": 0.16, "mode": "delta"})"}}, "", ""},
      {{{"legs.0.strike", R"({"mode": {"delta": null}, "value": 0.16})"}}, "", ""},
      {{{"legs.0.strike", R"(["absolute", 5000])"}},
       "",
       "",
       [](StrategySpec& s) {
         // The rows just above read back to the default strike: a strike object with its members
         // in either order, and a mode given as a one-key map to null. Here a strike is a
         // two-element array of mode then value, and the integer 5000 is accepted for the f64
         // value.
         s.legs[0].strike = {StrikeMode::absolute, 5000};
       }},
      {{{"legs.0", R"(["call", "long", 2, ["delta", 0.3], null])"}},
       "",
       "",
       [](StrategySpec& s) {
         // A whole leg may be a five-element array in member order, with the strike itself nested
         // as an array and null for no override.
         s.legs[0] = {OptionType::call, Side::long_, 2, {StrikeMode::delta, 0.3}, std::nullopt};
       }},
      {{{"legs", "[]"}}, "", "", [](StrategySpec& s) { s.legs.clear(); }},
      {{{"entry.frequency", R"({"mode": "daily", "value": null})"}}, "", ""},
      {{{"entry.frequency", R"({"value": null, "mode": "on_exit"})"}},
       "",
       "",
       [](StrategySpec& s) { s.entry.frequency.mode = FrequencyMode::on_exit; }},
      {{{"entry.frequency", R"({"value": 3, "mode": "every_n_days"})"}},
       "",
       "",
       [](StrategySpec& s) {
         // every_n_days carries its day count in value. As the rows just above show, daily and
         // on_exit accept a null value or none at all.
         s.entry.frequency = {FrequencyMode::every_n_days, 3};
       }},
      {{{"entry.frequency", R"(["every_n_days", 4])"}},
       "",
       "",
       [](StrategySpec& s) {
         // The array form of a frequency is mode then value.
         s.entry.frequency = {FrequencyMode::every_n_days, 4};
       }},
      {{{"entry", R"([2, "10:00", {"mode": "on_exit"}, 3])"}},
       "",
       "",
       [](StrategySpec& s) {
         // An entry array holds dte, time, frequency and max_concurrent in that order. An on_exit
         // frequency given without a value reads with value 0.
         s.entry = {2, "10:00", {FrequencyMode::on_exit, 0}, 3};
       }},
      {{{"sizing", R"({"value": 2.5, "mode": "percent_of_capital"})"}},
       "",
       "",
       [](StrategySpec& s) {
         // The expected sizing keeps contracts at 1 beside the percentage, which is stored in the
         // double.
         s.sizing = {SizingMode::percent_of_capital, 1, 2.5};
       }},
      {{{"sizing", R"({"value": 5, "mode": "percent_of_capital"})"}},
       "",
       "",
       [](StrategySpec& s) {
         // An integer is accepted where the percentage is a double, and compares equal to 5.0.
         s.sizing = {SizingMode::percent_of_capital, 1, 5};
       }},
      {{{"sizing", R"({"value": 3, "mode": "contracts"})"}},
       "",
       "",
       [](StrategySpec& s) { s.sizing.contracts = 3; }},
      {{{"name", R"("  spaced  ")"}, {"underlying", R"(" spx ")"}},
       "",
       "",
       [](StrategySpec& s) {
         // Names and underlyings are kept byte for byte, with no trimming of the spaces and no
         // change of case.
         s.name = "  spaced  ";
         s.underlying = " spx ";
       }},
      // Unknown members are skipped at every level, whatever they hold.
      {{{"comment", R"({"x": [1, null]})"},
        {"legs.0.comment", "null"},
        {"legs.0.strike.comment", "1"},
        {"entry.frequency.comment", "true"},
        {"entry.comment", "[]"},
        {"exit.comment", R"("x")"},
        {"sizing.comment", "{}"},
        {"config.comment", "2.5"}},
       "",
       ""},

      // Wrong types.
      {{{"config", "null"}}, "invalid type: null, expected struct BacktestConfig", ""},
      {{{"exit", "null"}}, "invalid type: null, expected struct ExitSpec", ""},
      {{{"legs", "null"}}, "invalid type: null, expected a sequence", ""},
      {{{"entry", "7"}}, "invalid type: integer `7`, expected struct EntrySpec", ""},
      {{{"legs.0", R"("put")"}}, R"(invalid type: string "put", expected struct LegSpec)", ""},
      {{{"", R"("x")"}}, R"(invalid type: string "x", expected struct StrategySpec)", ""},
      {{{"name", "5"}}, "invalid type: integer `5`, expected a string", ""},
      {{{"entry.time_et", "935"}}, "invalid type: integer `935`, expected a string", ""},
      {{{"exit.time_et", "false"}}, "invalid type: boolean `false`, expected a string", ""},
      {{{"config.slippage", R"("0.5")"}}, R"(invalid type: string "0.5", expected f64)", ""},
      {{{"exit.profit_target_pct", "[]"}}, "invalid type: sequence, expected f64", ""},
      {{{"legs.0.quantity", "2.0"}}, "invalid type: floating point `2.0`, expected u32", ""},
      {{{"legs.0.quantity", "1e2"}}, "invalid type: floating point `100.0`, expected u32", ""},
      {{{"legs.0.quantity", "-1"}}, "invalid value: integer `-1`, expected u32", ""},
      {{{"entry.dte", "4294967296"}}, "invalid value: integer `4294967296`, expected u32", ""},
      {{{"exit.at_dte", "-3"}}, "invalid value: integer `-3`, expected u32", ""},
      {{{"legs.0.strike", "0.16"}},
       "invalid type: floating point `0.16`, expected adjacently tagged enum StrikeSelector",
       ""},
      {{{"sizing", R"("contracts")"}},
       R"(invalid type: string "contracts", expected adjacently tagged enum Sizing)",
       ""},
      {{{"entry.frequency", "null"}},
       "invalid type: null, expected adjacently tagged enum EntryFrequency",
       ""},

      // Enumerations.
      {{{"legs.0.side", R"("Short")"}}, "unknown variant `Short`, expected `long` or `short`", ""},
      {{{"legs.0.side", R"({"short": 1})"}}, "invalid type: integer `1`, expected unit", ""},
      {{{"legs.0.option_type", R"({"Put": null})"}},
       "unknown variant `Put`, expected `call` or `put`",
       ""},
      {{{"legs.0.option_type", "{}"}},
       "invalid value: map, expected map with a single key",
       "expected value"},
      {{{"legs.0.option_type", R"({"put": null, "call": null})"}},
       "invalid value: map, expected map with a single key",
       "expected value"},
      {{{"legs.0.option_type", "0"}},
       "invalid type: integer `0`, expected string or map",
       "expected value"},
      {{{"config.settlement", "null"}},
       "invalid type: null, expected string or map",
       "expected value"},
      {{{"config.margin_model", R"("Index")"}},
       "unknown variant `Index`, expected one of `index`, `equity`, `cash`",
       ""},
      {{{"legs.0.strike.mode", R"("gamma")"}},
       "unknown variant `gamma`, expected one of `delta`, `offset_pct`, `absolute`",
       ""},
      {{{"entry.frequency.mode", R"("weekly")"}},
       "unknown variant `weekly`, expected one of `daily`, `every_n_days`, `on_exit`",
       ""},
      {{{"sizing.mode", R"("Contracts")"}},
       "unknown variant `Contracts`, expected `contracts` or `percent_of_capital`",
       ""},
      {{{"sizing.mode", "[]"}}, "invalid type: sequence, expected string or map", "expected value"},

      // Choices.
      {{{"legs.0.strike", R"({"mode": "delta"})"}}, "missing field `value`", ""},
      {{{"legs.0.strike", R"({"value": 0.16})"}}, "missing field `mode`", ""},
      {{{"legs.0.strike", R"({"mode": "delta", "value": null})"}},
       "invalid type: null, expected f64",
       ""},
      {{{"entry.frequency", R"({"mode": "daily", "value": 5})"}},
       "invalid type: integer `5`, expected unit variant EntryFrequency::Daily",
       ""},
      {{{"entry.frequency", R"({"value": "x", "mode": "on_exit"})"}},
       R"(invalid type: string "x", expected unit variant EntryFrequency::OnExit)",
       ""},
      {{{"entry.frequency", R"({"mode": "every_n_days"})"}}, "missing field `value`", ""},
      {{{"entry.frequency", R"({"mode": "every_n_days", "value": null})"}},
       "invalid type: null, expected u32",
       ""},
      {{{"entry.frequency", R"(["daily"])"}},
       "invalid length 1, expected adjacently tagged enum EntryFrequency",
       ""},
      {{{"sizing", R"({"value": 1.5, "mode": "contracts"})"}},
       "invalid type: floating point `1.5`, expected u32",
       ""},
      {{{"sizing", R"(["contracts", 1, 2])"}},
       "invalid length 3, expected fewer elements in array",
       "trailing characters"},

      // Missing members and array lengths.
      {{{"entry.time_et", kAbsent}}, "missing field `time_et`", ""},
      {{{"legs.2.option_type", kAbsent}}, "missing field `option_type`", ""},
      {{{"config.margin_model", kAbsent}}, "missing field `margin_model`", ""},
      {{{"legs.0", R"(["put", "short", 1, ["delta", 0.16]])"}},
       "invalid length 4, expected struct LegSpec with 5 elements",
       ""},
      {{{"exit", "[null, null, null, null]"}},
       "invalid length 4, expected struct ExitSpec with 5 elements",
       ""},
      {{{"entry", R"([0, "09:35", ["daily", null]])"}},
       "invalid length 3, expected struct EntrySpec with 4 elements",
       ""},
      {{{"config", R"([1, 2, 0.25, 10])"}},
       "invalid length 4, expected struct BacktestConfig with 6 elements",
       ""},
      {{{"config", R"([1, 2, 0.25, 10, "cash", "am", 7])"}},
       "invalid length 7, expected fewer elements in array",
       "trailing characters"},
      {{{"", R"(["n", "u", [], [0, "09:35", ["daily", null], 1], {}])"}},
       "invalid length 5, expected struct StrategySpec with 7 elements",
       ""},

      // Which fault wins: present members in visit order, then the first missing one.
      {{{"name", kAbsent}, {"sizing", kAbsent}}, "missing field `name`", ""},
      {{{"name", kAbsent}, {"sizing.mode", R"("lots")"}},
       "unknown variant `lots`, expected `contracts` or `percent_of_capital`",
       ""},
      // An argument is visited in byte order (config before entry); a file in text order.
      {{{"entry", "null"}, {"config", "null"}},
       "invalid type: null, expected struct BacktestConfig",
       "invalid type: null, expected struct EntrySpec"},
      {{{"legs.0", R"({"side": "Short", "quantity": 2.0, "option_type": "put", "strike": 1})"}},
       "invalid type: floating point `2.0`, expected u32",
       "unknown variant `Short`, expected `long` or `short`"},
      // A file refuses a member given twice; an argument holds only its last value.
      {{{"", R"({"name": "a", "name": "b", "underlying": "u", "legs": [], "entry": [0, "09:35",
                 ["daily", null], 1], "exit": {}, "sizing": ["contracts", 1]})"}},
       "",
       "duplicate field `name`",
       [](StrategySpec& s) {
         // In argument mode the repeated name keeps its last value, "b". Every member not given,
         // config included, takes the StrategySpec default, so the expected spec starts from {}
         // rather than from the default strategy.
         s = {};
         s.name = "b";
         s.underlying = "u";
         // An empty frequency is what ["daily", null] reads as.
         s.entry = {0, "09:35", {}, 1};
       }},
      {{{"legs.0.strike", R"({"value": 0.2, "mode": "delta", "value": 0.16})"}},
       "",
       "duplicate field `value`"},
      {{{"sizing", R"({"mode": "contracts", "value": 1, "mode": "contracts"})"}},
       "",
       "duplicate field `mode`"},
  };
  return all;
}

// Each row is written, edited and parsed once, then read in both modes from the same parsed value.
// The order rows show that argument mode visits members in byte order and keeps a repeated
// member's last value, while text mode visits in text order and refuses a repeated member.
TEST(StrategySpecReader, CaseTableInBothModes) {
  for (const Case& c : cases()) {
    const std::string text = document(c);
    const json::Value value = parsed(text);
    // The first entry is the argument-mode refusal and the second the text-mode one; a row that
    // leaves text empty expects the argument refusal in text mode too.
    const std::string_view refusals[] = {c.argument, c.text.empty() ? c.argument : c.text};
    for (json::Mode mode : {json::Mode::argument, json::Mode::text}) {
      // The bool index picks entry 0 for argument mode and entry 1 for text mode.
      const std::string_view refusal = refusals[mode == json::Mode::text];
      SCOPED_TRACE(describe(c) + (mode == json::Mode::text ? "[text]" : "[argument]"));
      auto read = strategy_spec_from_json(value, mode);
      if (refusal.empty()) {
        ASSERT_TRUE(read) << read.error().text();
        StrategySpec expected = default_strategy_spec();
        // The row's lambda edits a fresh default into the expected strategy, so a row without a
        // lambda expects the default unchanged.
        c.expect(expected);
        EXPECT_EQ(*read, expected);
        continue;
      }
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message, refusal);
      // Only a text-mode refusal carries a position; an argument-mode refusal never does.
      EXPECT_EQ(read.error().position.has_value(), mode == json::Mode::text);
    }
  }
}

// read_text appends "at line L column C", counting both from 1 and pointing at the last character
// of the token where reading stopped. In the second case the two leading spaces put the closing
// brace at column 15. In the third case, "  {"quantity": 2.0}" ends 2.0 at column 18.
TEST(StrategySpecReader, FileTextNamesWhereReadingStopped) {
  const struct {
    std::string_view text;
    std::string_view error;
  } cases[] = {
      {"{\"name\": \"a\",\n \"name\": \"b\"}", "duplicate field `name` at line 2 column 7"},
      {"  {\"name\": \"a\"}", "missing field `underlying` at line 1 column 15"},
      {"{\"legs\": [\n  {\"quantity\": 2.0}]}",
       "invalid type: floating point `2.0`, expected u32 at line 2 column 18"},
  };
  for (const auto& c : cases) {
    auto read = json::read_text(c.text, strategy_spec_from_json);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().text(), c.error);
  }
}

}  // namespace
}  // namespace kestrune
