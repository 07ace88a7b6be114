#pragma once
// The JSON form of a load's data source: {"vendor": "cache" | "theta" | "databento"}, with
// "version" ("v2" or "v3") for theta; other members are ignored.

#include "engine/source.hpp"
#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace kestrune {

// "v2" or "v3", or a single-key object naming the variant.
json::Read<TerminalVersion> terminal_version_from_json(const json::Value& value, json::Mode mode);

// The object form, or the array ["vendor", version...].
json::Read<Source> source_from_json(const json::Value& value, json::Mode mode);

// Writes the source as the next value, "vendor" first.
void source_json(const Source& source, json::Writer& writer);

}  // namespace kestrune
