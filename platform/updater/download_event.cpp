/*
 * Serialises a download event as one JSON object whose "event" member names the alternative.
 * Started and Progress add a "data" object holding their single field. Every other alternative,
 * here only Finished, writes no data.
 */
#include "platform/updater/download_event.hpp"

#include "json/write.hpp"

namespace kestrune {

std::string download_event_json(const DownloadEvent& event) {
  std::string text;
  json::Writer writer(text);
  writer.begin_object();
  if (const auto* started = std::get_if<DownloadStarted>(&event)) {
    writer.member("event", "Started");
    writer.key("data");
    writer.begin_object();
    writer.member("contentLength", started->content_length);
    writer.end_object();
  } else if (const auto* progress = std::get_if<DownloadProgress>(&event)) {
    writer.member("event", "Progress");
    writer.key("data");
    writer.begin_object();
    writer.member("chunkLength", progress->chunk_length);
    writer.end_object();
  } else {
    writer.member("event", "Finished");
  }
  writer.end_object();
  return text;
}

}  // namespace kestrune
