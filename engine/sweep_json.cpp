#include "engine/sweep_json.hpp"

#include <array>
#include <cstddef>
#include <variant>

#include "engine/result_json.hpp"
#include "engine/strategy_json.hpp"

namespace kestrune {
namespace {

constexpr std::array<std::string_view, 10> kAxisNames = {
    "entry_dte",   "entry_time",        "profit_target_pct", "stop_loss_pct",      "exit_time",
    "exit_at_dte", "max_days_in_trade", "contracts",         "percent_of_capital", "leg_strike"};

constexpr std::array<std::string_view, 4> kSweepErrorNames = {"empty_axis", "leg_out_of_range",
                                                              "too_many_combinations", "backtest"};

void sweep_axis_json(json::Writer& out, const SweepAxis& axis) {
  out.begin_object();
  out.key("axis");
  out.string(sweep_axis_name(axis));
  if (const auto* leg_strike = std::get_if<SweepAxis::LegStrike>(&axis.variant)) {
    out.key("leg");
    out.integer(leg_strike->leg);
  }
  std::visit([&out](const auto& variant) { sweep_values_json(out, variant.values); }, axis.variant);
  out.end_object();
}

void sweep_run_json(json::Writer& out, const SweepRun& run) {
  out.begin_object();
  out.key("indices");
  out.begin_array();
  for (std::uint64_t index : run.indices) out.integer(index);
  out.end_array();
  backtest_stats_json(out, run.stats);
  out.end_object();
}

template <class T, class WriteOne>
void values_member(json::Writer& out, const std::vector<T>& values, WriteOne write_one) {
  out.key("values");
  out.begin_array();
  for (const T& value : values) write_one(value);
  out.end_array();
}

json::Value sweep_error_detail(const SweepError& error) {
  switch (error.kind) {
    case SweepError::Kind::empty_axis:
      return json::Value(error.label);
    case SweepError::Kind::leg_out_of_range:
    case SweepError::Kind::too_many_combinations:
      return json::Value(error.number);
    case SweepError::Kind::backtest:
      return backtest_error_json(error.backtest);
  }
  return json::Value();
}

}  // namespace

std::string_view sweep_axis_name(const SweepAxis& axis) {
  return kAxisNames[axis.variant.index()];
}

std::string sweep_spec_json(const SweepSpec& spec) {
  std::string text;
  json::Writer out(text);
  out.begin_object();
  out.key("base");
  strategy_spec_json(out, spec.base);
  out.key("axes");
  out.begin_array();
  for (const SweepAxis& axis : spec.axes) sweep_axis_json(out, axis);
  out.end_array();
  out.end_object();
  return text;
}

std::string sweep_result_json(const SweepResult& result) {
  std::string text;
  // A run's stats take about 300 characters.
  text.reserve(256 + result.runs.size() * 384);
  json::Writer out(text);
  out.begin_object();
  out.key("axis_labels");
  out.begin_array();
  for (const std::string& label : result.axis_labels) out.string(label);
  out.end_array();
  out.key("axis_values");
  out.begin_array();
  for (const std::vector<std::string>& texts : result.axis_values) {
    out.begin_array();
    for (const std::string& text_of_value : texts) out.string(text_of_value);
    out.end_array();
  }
  out.end_array();
  out.key("runs");
  out.begin_array();
  for (const SweepRun& run : result.runs) sweep_run_json(out, run);
  out.end_array();
  out.end_object();
  return text;
}

json::Value sweep_error_json(const SweepError& error) {
  json::Object object;
  object.push_back({"detail", sweep_error_detail(error)});
  const std::string_view kind = kSweepErrorNames[static_cast<std::size_t>(error.kind)];
  object.push_back({"error", json::Value(std::string(kind))});
  return json::Value(std::move(object));
}

void sweep_values_json(json::Writer& out, const std::vector<std::uint32_t>& values) {
  values_member(out, values, [&out](std::uint32_t value) { out.integer(value); });
}

void sweep_values_json(json::Writer& out, const std::vector<std::optional<std::uint32_t>>& values) {
  values_member(out, values, [&out](const std::optional<std::uint32_t>& value) {
    if (value) {
      out.integer(*value);
    } else {
      out.null();
    }
  });
}

void sweep_values_json(json::Writer& out, const std::vector<double>& values) {
  values_member(out, values, [&out](double value) { out.number(value); });
}

void sweep_values_json(json::Writer& out, const std::vector<std::optional<double>>& values) {
  values_member(out, values, [&out](const std::optional<double>& value) { out.number(value); });
}

void sweep_values_json(json::Writer& out, const std::vector<std::string>& values) {
  values_member(out, values, [&out](const std::string& value) { out.string(value); });
}

void sweep_values_json(json::Writer& out, const std::vector<std::optional<std::string>>& values) {
  values_member(out, values, [&out](const std::optional<std::string>& value) {
    if (value) {
      out.string(*value);
    } else {
      out.null();
    }
  });
}

}  // namespace kestrune
