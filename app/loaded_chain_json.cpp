/*
 * Writes the loaded chain's summary as one compact JSON object. The load report and the two
 * optional timestamps are nested in it, and each absent optional is written as null.
 */
#include "app/loaded_chain_json.hpp"

#include "app/source_json.hpp"
#include "engine/result_json.hpp"

namespace kestrune {

void load_report_json(const LoadReport& report, json::Writer& writer) {
  writer.begin_object();
  writer.key("pulled_from");
  if (report.pulled_from) {
    // source_json writes the value that follows the key just written.
    source_json(*report.pulled_from, writer);
  } else {
    writer.null();
  }
  writer.member("days_cached", report.days_cached);
  writer.member("days_pulled", report.days_pulled);
  writer.end_object();
}

void optional_timestamp_field_json(json::Writer& writer, std::string_view name,
                                   const std::optional<Timestamp>& time) {
  writer.key(name);
  if (time) {
    // The date and minute are passed apart to the engine's timestamp_json, so the timestamp takes
    // that writer's form.
    timestamp_json(time->date, time->minute_et, writer);
  } else {
    writer.null();
  }
}

std::string loaded_chain_summary_json(const LoadedChainSummary& summary) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  writer.member("option_root", summary.option_root);
  writer.member("underlying", summary.underlying);
  writer.member("bars", summary.bars);
  writer.member("quotes", summary.quotes);
  writer.member("expiries", summary.expiries);
  optional_timestamp_field_json(writer, "first", summary.first);
  optional_timestamp_field_json(writer, "last", summary.last);
  // Unlike the timestamp helper, this one takes the name first and the writer last.
  optional_number_field_json("spot", summary.spot, writer);
  // load_report_json writes its own object as the value of this key.
  writer.key("source");
  load_report_json(summary.source, writer);
  writer.end_object();
  return out;
}

}  // namespace kestrune
