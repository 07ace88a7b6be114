/*
 * Reads one series key argument and writes the cache's list of series summaries as a JSON array.
 * In each entry the key is nested as an object, followed by the summary's counts, ends and size.
 */
#include "app/series_json.hpp"

#include <utility>

#include "json/write.hpp"

namespace kestrune {

json::Read<SeriesKey> series_key_from_json(const json::Value& value, json::Mode mode) {
  SeriesKey key;
  auto status =
      json::read_record(value, mode, "struct SeriesKey",
                        json::required("option_root", key.option_root, json::read_string),
                        json::required("interval_minutes", key.interval_minutes, json::read_u16));
  // On failure the partly filled key is dropped and only the read error is passed on.
  if (!status) return std::unexpected(std::move(status.error()));
  return key;
}

std::string cache_usage_json(std::vector<SeriesSummary> series) {
  std::string out;
  // This reserve is only a starting size; the string grows as entries are written.
  out.reserve(128);
  json::Writer writer(out);
  writer.begin_array();
  // An empty list writes just the opening and closing brackets.
  for (const SeriesSummary& summary : series) {
    writer.begin_object();
    // The nested key uses the same member names that series_key_from_json reads.
    writer.key("key");
    writer.begin_object();
    writer.member("option_root", summary.key.option_root);
    writer.member("interval_minutes", summary.key.interval_minutes);
    writer.end_object();
    writer.member("underlying", summary.underlying);
    writer.member("days", summary.days);
    writer.member("trading_days", summary.trading_days);
    writer.member("bars", summary.bars);
    writer.member("quotes", summary.quotes);
    // first and last are written directly through member, with no null branch.
    writer.member("first", summary.first);
    writer.member("last", summary.last);
    writer.member("bytes", summary.bytes);
    writer.end_object();
  }
  writer.end_array();
  return out;
}

}  // namespace kestrune
