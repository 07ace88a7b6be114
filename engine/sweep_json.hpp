#pragma once
// JSON forms of the sweep records: the SweepSpec (written for default_sweep, read from the page),
// the result (written as the answer, read back for the export) and the error's value tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sweep.hpp"
#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace kestrune {

// The "axis" spelling of the axis's variant.
std::string_view sweep_axis_name(const SweepAxis& axis);

std::string sweep_spec_json(const SweepSpec& spec);
std::string sweep_result_json(const SweepResult& result);

// {"detail": …, "error": kind}; the kind backtest nests backtest_error_json.
json::Value sweep_error_json(const SweepError& error);

// Append the member "values" of one axis to the open object; absent and non-finite are null.
void sweep_values_json(const std::vector<std::uint32_t>& values, json::Writer& out);
void sweep_values_json(const std::vector<std::optional<std::uint32_t>>& values, json::Writer& out);
void sweep_values_json(const std::vector<double>& values, json::Writer& out);
void sweep_values_json(const std::vector<std::optional<double>>& values, json::Writer& out);
void sweep_values_json(const std::vector<std::string>& values, json::Writer& out);
void sweep_values_json(const std::vector<std::optional<std::string>>& values, json::Writer& out);

json::Read<SweepSpec> sweep_spec_from_json(const json::Value& value, json::Mode mode);
// An object tagged by "axis" beside the variant's members, or [spelling, leg?, values].
json::Read<SweepAxis> sweep_axis_from_json(const json::Value& value, json::Mode mode);
json::Read<SweepResult> sweep_result_from_json(const json::Value& value, json::Mode mode);
json::Read<SweepRun> sweep_run_from_json(const json::Value& value, json::Mode mode);

}  // namespace kestrune
