/*
 * Builds the form body as name=value pairs joined by '&' in a fixed order. The option root gets
 * ".OPT" appended, and start and end are written as UTC texts. The stype, encoding and compression
 * values are constants. Names are appended raw; only values pass through append_query_value.
 */
#include "databento/timeseries_form.hpp"

#include "databento/utc_timestamp.hpp"
#include "feed/query_value.hpp"

namespace kestrune {
namespace {

void append_field(std::string& out, std::string_view name, std::string_view value) {
  // The separator goes before every field but the first, which works because the form starts
  // empty.
  if (!out.empty()) out += '&';
  out += name;
  out += '=';
  append_query_value(out, value);
}

}  // namespace

std::string timeseries_form(const TimeseriesQuery& query) {
  std::string symbols(query.option_root);
  symbols += ".OPT";
  std::string form;
  append_field(form, "dataset", query.dataset);
  append_field(form, "symbols", symbols);
  append_field(form, "stype_in", "parent");
  append_field(form, "stype_out", "instrument_id");
  append_field(form, "schema", query.schema);
  append_field(form, "start", utc_timestamp_text(query.start));
  append_field(form, "end", utc_timestamp_text(query.end));
  append_field(form, "encoding", "json");
  append_field(form, "compression", "zstd");
  return form;
}

}  // namespace kestrune
