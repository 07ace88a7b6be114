#pragma once
// The JSON form of the strategy records: one writer and one reader per record, used alike for
// command answers, command arguments and the strategy library file.

#include <expected>
#include <string>
#include <string_view>

#include "engine/chain.hpp"
#include "engine/strategy.hpp"
#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace kestrune {

// Every member, in declaration order; absent and non-finite values as null.
void strategy_spec_json(const StrategySpec& spec, std::string& out);
// The same members in the writer's layout (the library file is pretty).
void strategy_spec_json(const StrategySpec& spec, json::Writer& writer);

json::Read<StrategySpec> strategy_spec_from_json(const json::Value& value, json::Mode mode);

// The call's argument "spec"; a refusal is the bridge's plain text.
std::expected<StrategySpec, std::string> spec_argument(std::string_view command,
                                                       const json::Value& arguments);

// The members "option_type" and "side" of an object being written.
void option_type_json(OptionType type, json::Writer& writer);
void side_json(Side side, json::Writer& writer);
json::Read<OptionType> option_type_from_json(const json::Value& value, json::Mode mode);
json::Read<Side> side_from_json(const json::Value& value, json::Mode mode);

// The inner records.
void sizing_json(const Sizing& sizing, json::Writer& writer);
void backtest_config_json(const BacktestConfig& config, json::Writer& writer);
// The members "margin_model" and "settlement" of an object being written.
void margin_model_json(MarginModel model, json::Writer& writer);
void settlement_json(Settlement settlement, json::Writer& writer);

json::Read<LegSpec> leg_spec_from_json(const json::Value& value, json::Mode mode);
json::Read<StrikeSelector> strike_selector_from_json(const json::Value& value, json::Mode mode);
json::Read<EntrySpec> entry_spec_from_json(const json::Value& value, json::Mode mode);
json::Read<EntryFrequency> entry_frequency_from_json(const json::Value& value, json::Mode mode);
json::Read<ExitSpec> exit_spec_from_json(const json::Value& value, json::Mode mode);
json::Read<Sizing> sizing_from_json(const json::Value& value, json::Mode mode);
json::Read<BacktestConfig> backtest_config_from_json(const json::Value& value, json::Mode mode);
json::Read<MarginModel> margin_model_from_json(const json::Value& value, json::Mode mode);
json::Read<Settlement> settlement_from_json(const json::Value& value, json::Mode mode);

}  // namespace kestrune
