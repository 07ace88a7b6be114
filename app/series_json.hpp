#pragma once
// JSON forms of the day cache's listing: the key of one series (an argument) and the list of
// series summaries (an answer).

#include <string>
#include <vector>

#include "engine/series.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace kestrune {

// {"option_root": text, "interval_minutes": integer}, both required, others ignored.
json::Read<SeriesKey> series_key_from_json(const json::Value& value, json::Mode mode);

// A compact array in the given order; "[]" when empty.
std::string cache_usage_json(std::vector<SeriesSummary> series);

}  // namespace kestrune
