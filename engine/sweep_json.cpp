/*
 * Converts sweep specifications, results and errors to and from JSON. The writers build text
 * through json::Writer. The base strategy goes through the strategy writers, and each axis becomes
 * an object holding its "axis" spelling, a "leg" for leg strikes, and a "values" array from the
 * sweep_values_json overload that matches the alternative's element type. The readers accept an
 * axis either as a tagged object or as an array whose first element is the spelling. Both forms
 * resolve the spelling to an alternative index with read_axis_tag, then read the variant's members
 * through read_axis_variant. kAxisNames and kAxisVariantNames are both looked up by that index, so
 * their order must follow SweepAxis::Variant.
 */
#include "engine/sweep_json.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <variant>

#include "engine/error_object.hpp"
#include "engine/result_json.hpp"
#include "engine/strategy_json.hpp"

namespace kestrune {
namespace {

// Spellings indexed by alternative. sweep_axis_name looks them up by variant.index() and
// read_axis_tag returns the position found here, so reordering them breaks writing and reading
// alike.
constexpr std::array<std::string_view, 10> kAxisNames = {
    "entry_dte",   "entry_time",        "profit_target_pct", "stop_loss_pct",      "exit_time",
    "exit_at_dte", "max_days_in_trade", "contracts",         "percent_of_capital", "leg_strike"};

// Names of the variants in error texts, in the order of kAxisNames.
constexpr std::array<std::string_view, 10> kAxisVariantNames = {
    "struct variant SweepAxis::EntryDte",         "struct variant SweepAxis::EntryTime",
    "struct variant SweepAxis::ProfitTargetPct",  "struct variant SweepAxis::StopLossPct",
    "struct variant SweepAxis::ExitTime",         "struct variant SweepAxis::ExitAtDte",
    "struct variant SweepAxis::MaxDaysInTrade",   "struct variant SweepAxis::Contracts",
    "struct variant SweepAxis::PercentOfCapital", "struct variant SweepAxis::LegStrike"};

// Indexed by the numeric value of SweepError::Kind, so its order must match the enumerators.
constexpr std::array<std::string_view, 4> kSweepErrorNames = {"empty_axis", "leg_out_of_range",
                                                              "too_many_combinations", "backtest"};

// Writes {"axis": spelling, "leg": n only for leg_strike, "values": [...]}. The visit picks the
// sweep_values_json overload from the type of the alternative's values.
void sweep_axis_json(const SweepAxis& axis, json::Writer& out) {
  out.begin_object();
  out.key("axis");
  out.string(sweep_axis_name(axis));
  if (const auto* leg_strike = std::get_if<SweepAxis::LegStrike>(&axis.variant)) {
    out.key("leg");
    out.integer(leg_strike->leg);
  }
  std::visit([&out](const auto& variant) { sweep_values_json(variant.values, out); }, axis.variant);
  out.end_object();
}

// The indices come first; backtest_stats_json then writes the stats into this same open object.
void sweep_run_json(const SweepRun& run, json::Writer& out) {
  out.begin_object();
  out.key("indices");
  out.begin_array();
  for (std::uint64_t index : run.indices) out.integer(index);
  out.end_array();
  backtest_stats_json(run.stats, out);
  out.end_object();
}

// Shared by the sweep_values_json overloads: writes the "values" key and one array, with each
// element written by write_one.
template <class T, class WriteOne>
void values_member(const std::vector<T>& values, json::Writer& out, WriteOne write_one) {
  out.key("values");
  out.begin_array();
  for (const T& value : values) write_one(value);
  out.end_array();
}

// The detail that error_object pairs with the code: the empty axis's label, the leg index or
// partial product as a number, or the nested backtest error. A kind outside the enumerators gets a
// default-constructed Value.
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

// The members of one variant; `body` is the tagged object itself (its "axis" is not a member of
// the variant and is skipped) or the array form without its spelling.
template <class Axis, class ReadElement>
json::Read<SweepAxis> read_axis_values(const json::Value& body, json::Mode mode,
                                       std::size_t variant, const ReadElement& read_element) {
  // Axis is an alternative whose only member is "values"; the reader for the whole list is built
  // from the per-element reader read_element.
  Axis axis;
  auto read_values = [&read_element](const json::Value& values, json::Mode values_mode) {
    return json::read_sequence(values, values_mode, read_element);
  };
  // The record name used in error texts is the entry of kAxisVariantNames at the alternative
  // index.
  auto status = json::read_record(body, mode, kAxisVariantNames[variant],
                                  json::required("values", axis.values, read_values));
  if (!status) return std::unexpected(std::move(status.error()));
  return SweepAxis{std::move(axis)};
}

json::Read<SweepAxis> read_leg_strike(const json::Value& body, json::Mode mode,
                                      std::size_t variant) {
  auto read_values = [](const json::Value& values, json::Mode values_mode) {
    return json::read_sequence(values, values_mode, json::read_f64);
  };
  SweepAxis::LegStrike axis;
  auto status = json::read_record(body, mode, kAxisVariantNames[variant],
                                  json::required("leg", axis.leg, json::read_u64),
                                  json::required("values", axis.values, read_values));
  if (!status) return std::unexpected(std::move(status.error()));
  return SweepAxis{std::move(axis)};
}

json::Read<SweepAxis> read_axis_variant(std::size_t variant, const json::Value& body,
                                        json::Mode mode) {
  using Axis = SweepAxis::Variant;
  // Each case names its alternative by index, so the element reader matches that alternative's
  // value type. The nullable readers serve the axes whose null value switches a rule off. Every
  // index past 8 goes to the leg-strike reader; read_axis_tag can only give 9 there.
  switch (variant) {
    case 0:
      return read_axis_values<std::variant_alternative_t<0, Axis>>(body, mode, variant,
                                                                   json::read_u32);
    case 1:
      return read_axis_values<std::variant_alternative_t<1, Axis>>(body, mode, variant,
                                                                   json::read_string);
    case 2:
      return read_axis_values<std::variant_alternative_t<2, Axis>>(body, mode, variant,
                                                                   json::nullable(json::read_f64));
    case 3:
      return read_axis_values<std::variant_alternative_t<3, Axis>>(body, mode, variant,
                                                                   json::nullable(json::read_f64));
    case 4:
      return read_axis_values<std::variant_alternative_t<4, Axis>>(
          body, mode, variant, json::nullable(json::read_string));
    case 5:
      return read_axis_values<std::variant_alternative_t<5, Axis>>(body, mode, variant,
                                                                   json::nullable(json::read_u32));
    case 6:
      return read_axis_values<std::variant_alternative_t<6, Axis>>(body, mode, variant,
                                                                   json::nullable(json::read_u32));
    case 7:
      return read_axis_values<std::variant_alternative_t<7, Axis>>(body, mode, variant,
                                                                   json::read_u32);
    case 8:
      return read_axis_values<std::variant_alternative_t<8, Axis>>(body, mode, variant,
                                                                   json::read_f64);
    default:
      return read_leg_strike(body, mode, variant);
  }
}

// The spelling is a plain string only; the {"word": null} form of other enumerations does not
// apply to a tag.
json::Read<std::size_t> read_axis_tag(const json::Value& tag, json::Mode mode) {
  // A tag is never read in the {"word": null} shape: anything but a string fails here, before any
  // lookup.
  if (tag.kind() != json::Kind::string) {
    return std::unexpected(json::invalid_type(tag, mode, "variant identifier"));
  }
  // The position found is the alternative index. An unknown spelling fails with an error that
  // carries the full list of accepted spellings.
  const auto found = std::find(kAxisNames.begin(), kAxisNames.end(), tag.as_string());
  if (found == kAxisNames.end()) {
    return std::unexpected(json::unknown_variant(tag.end(), mode, tag.as_string(), kAxisNames));
  }
  return static_cast<std::size_t>(found - kAxisNames.begin());
}

// A command argument keeps the last of a name given twice; a file's text refuses it.
json::Read<const json::Value*> find_axis_tag(const json::Value& object, json::Mode mode) {
  // The tag has to pick the alternative before the record can be read, so every member is scanned
  // for it. Outside text mode, a later "axis" replaces an earlier one.
  const json::Value* tag = nullptr;
  for (const json::Member& member : object.as_object()) {
    if (member.name != "axis") continue;
    if (tag != nullptr && mode == json::Mode::text) {
      return std::unexpected(json::duplicate_field(member, mode));
    }
    tag = &member.value;
  }
  // Without a tag no alternative can be chosen, so this fails before any other member is read.
  if (tag == nullptr) return std::unexpected(json::missing_field(object, mode, "axis"));
  return tag;
}

json::Read<SweepAxis> read_axis_object(const json::Value& value, json::Mode mode) {
  const auto tag = find_axis_tag(value, mode);
  if (!tag) return std::unexpected(tag.error());
  const auto variant = read_axis_tag(**tag, mode);
  if (!variant) return std::unexpected(variant.error());
  return read_axis_variant(*variant, value, mode);
}

json::Read<SweepAxis> read_axis_array(const json::Value& value, json::Mode mode) {
  const json::Array& elements = value.as_array();
  // An empty array has no spelling and is reported like an object without "axis".
  if (elements.empty()) return std::unexpected(json::missing_field(value, mode, "axis"));
  const auto variant = read_axis_tag(elements.front(), mode);
  if (!variant) return std::unexpected(variant.error());
  // The remaining elements become a new array at the original position, so errors still point into
  // the input. For example, ["contracts", [1, 2]] passes [[1, 2]] on to the contracts reader.
  const json::Value members(json::Array(elements.begin() + 1, elements.end()), value.position());
  return read_axis_variant(*variant, members, mode);
}

json::Read<std::vector<SweepAxis>> read_axes(const json::Value& value, json::Mode mode) {
  // Each element goes through sweep_axis_from_json, so one list may mix the object and array
  // forms.
  return json::read_sequence(value, mode, sweep_axis_from_json);
}

json::Read<std::vector<std::string>> read_texts(const json::Value& value, json::Mode mode) {
  return json::read_sequence(value, mode, json::read_string);
}

json::Read<std::vector<std::vector<std::string>>> read_text_lists(const json::Value& value,
                                                                  json::Mode mode) {
  return json::read_sequence(value, mode, read_texts);
}

json::Read<std::vector<std::uint64_t>> read_indices(const json::Value& value, json::Mode mode) {
  return json::read_sequence(value, mode, json::read_u64);
}

json::Read<std::vector<SweepRun>> read_runs(const json::Value& value, json::Mode mode) {
  return json::read_sequence(value, mode, sweep_run_from_json);
}

}  // namespace

std::string_view sweep_axis_name(const SweepAxis& axis) {
  // Indexed by the same alternative index that read_axis_tag returns, so a written spelling reads
  // back as the same alternative.
  return kAxisNames[axis.variant.index()];
}

std::string sweep_spec_json(const SweepSpec& spec) {
  std::string text;
  json::Writer out(text);
  out.begin_object();
  out.key("base");
  // The base is written with this same Writer, so it lands nested as the value of "base".
  strategy_spec_json(spec.base, out);
  out.key("axes");
  out.begin_array();
  for (const SweepAxis& axis : spec.axes) sweep_axis_json(axis, out);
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
  // One inner array per axis, holding that axis's value texts in their stored order.
  for (const std::vector<std::string>& texts : result.axis_values) {
    out.begin_array();
    for (const std::string& text_of_value : texts) out.string(text_of_value);
    out.end_array();
  }
  out.end_array();
  out.key("runs");
  out.begin_array();
  for (const SweepRun& run : result.runs) sweep_run_json(run, out);
  out.end_array();
  out.end_object();
  return text;
}

json::Value sweep_error_json(const SweepError& error) {
  // The kind's position in kSweepErrorNames gives the error code, and sweep_error_detail supplies
  // the accompanying value.
  return error_object(kSweepErrorNames[static_cast<std::size_t>(error.kind)],
                      sweep_error_detail(error));
}

void sweep_values_json(const std::vector<std::uint32_t>& values, json::Writer& out) {
  values_member(values, out, [&out](std::uint32_t value) { out.integer(value); });
}

void sweep_values_json(const std::vector<std::optional<std::uint32_t>>& values, json::Writer& out) {
  values_member(values, out, [&out](const std::optional<std::uint32_t>& value) {
    if (value) {
      out.integer(*value);
    } else {
      out.null();
    }
  });
}

void sweep_values_json(const std::vector<double>& values, json::Writer& out) {
  values_member(values, out, [&out](double value) { out.number(value); });
}

void sweep_values_json(const std::vector<std::optional<double>>& values, json::Writer& out) {
  // Unlike the other optional overloads, there is no null branch here: Writer::number is handed
  // the optional itself.
  values_member(values, out, [&out](const std::optional<double>& value) { out.number(value); });
}

void sweep_values_json(const std::vector<std::string>& values, json::Writer& out) {
  values_member(values, out, [&out](const std::string& value) { out.string(value); });
}

void sweep_values_json(const std::vector<std::optional<std::string>>& values, json::Writer& out) {
  values_member(values, out, [&out](const std::optional<std::string>& value) {
    if (value) {
      out.string(*value);
    } else {
      out.null();
    }
  });
}

// Both members are required. The axes are not checked against the base here; check_sweep_grid does
// that before a run.
json::Read<SweepSpec> sweep_spec_from_json(const json::Value& value, json::Mode mode) {
  SweepSpec spec;
  auto status = json::read_record(value, mode, "struct SweepSpec",
                                  json::required("base", spec.base, strategy_spec_from_json),
                                  json::required("axes", spec.axes, read_axes));
  if (!status) return std::unexpected(std::move(status.error()));
  return spec;
}

json::Read<SweepAxis> sweep_axis_from_json(const json::Value& value, json::Mode mode) {
  // Objects and arrays are the two accepted axis forms. Any other kind fails with the enum's type
  // name in the error text.
  switch (value.kind()) {
    case json::Kind::object:
      return read_axis_object(value, mode);
    case json::Kind::array:
      return read_axis_array(value, mode);
    default:
      return std::unexpected(json::invalid_type(value, mode, "internally tagged enum SweepAxis"));
  }
}

// Mirrors sweep_result_json; each of the three lists is required and read element by element.
json::Read<SweepResult> sweep_result_from_json(const json::Value& value, json::Mode mode) {
  SweepResult result;
  auto status =
      json::read_record(value, mode, "struct SweepResult",
                        json::required("axis_labels", result.axis_labels, read_texts),
                        json::required("axis_values", result.axis_values, read_text_lists),
                        json::required("runs", result.runs, read_runs));
  if (!status) return std::unexpected(std::move(status.error()));
  return result;
}

// Mirrors sweep_run_json, with "stats" read back through backtest_stats_from_json.
json::Read<SweepRun> sweep_run_from_json(const json::Value& value, json::Mode mode) {
  SweepRun run;
  auto status = json::read_record(value, mode, "struct SweepRun",
                                  json::required("indices", run.indices, read_indices),
                                  json::required("stats", run.stats, backtest_stats_from_json));
  if (!status) return std::unexpected(std::move(status.error()));
  return run;
}

}  // namespace kestrune
