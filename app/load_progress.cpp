#include "app/load_progress.hpp"

#include <string>
#include <utility>

#include "json/write.hpp"

namespace kestrune {

void load_progress_json(const Channel& channel, const LoadProgress& progress) noexcept {
  try {
    std::string text;
    json::Writer writer(text);
    writer.begin_object();
    writer.member("days_done", progress.days_done);
    writer.member("days_total", progress.days_total);
    writer.member("date", progress.date);
    writer.end_object();
    channel.send(std::move(text));
  } catch (...) {
    // The page may be gone or its host may refuse the message; the load does not depend on it.
  }
}

}  // namespace kestrune
