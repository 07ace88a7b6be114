#pragma once
// JSON forms of the sweep records: the spec (written for default_sweep, read from the page),
// the result (written as the answer, read back for the export) and the error's value tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sweep.hpp"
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
void sweep_values_json(json::Writer& out, const std::vector<std::uint32_t>& values);
void sweep_values_json(json::Writer& out, const std::vector<std::optional<std::uint32_t>>& values);
void sweep_values_json(json::Writer& out, const std::vector<double>& values);
void sweep_values_json(json::Writer& out, const std::vector<std::optional<double>>& values);
void sweep_values_json(json::Writer& out, const std::vector<std::string>& values);
void sweep_values_json(json::Writer& out, const std::vector<std::optional<std::string>>& values);

}  // namespace kestrune
