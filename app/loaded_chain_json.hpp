#pragma once
// The JSON forms of the loaded chain's summary, the answer of load_chain and loaded_chain.

#include <optional>
#include <string>
#include <string_view>

#include "app/loaded_chain.hpp"
#include "json/write.hpp"

namespace kestrune {

// {"option_root", "underlying", "bars", "quotes", "expiries", "first", "last", "spot",
// "source"} in this order, compact.
std::string loaded_chain_summary_json(const LoadedChainSummary& summary);

// {"pulled_from": null | source, "days_cached", "days_pulled"} as the next value.
void load_report_json(const LoadReport& report, json::Writer& writer);

// One member holding a timestamp object, or null when absent.
void optional_timestamp_field_json(json::Writer& writer, std::string_view name,
                                   const std::optional<Timestamp>& time);

}  // namespace kestrune
