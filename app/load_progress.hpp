#pragma once
// The progress of a load as the page sees it on its onProgress channel.

#include <cstdint>

#include "app/call.hpp"

namespace kestrune {

struct LoadProgress {
  std::uint64_t days_done = 0;   // days fetched and stored so far
  std::uint64_t days_total = 0;  // days missing from the served series
  std::int32_t date = 0;         // the batch's first day, or the day just stored
  friend bool operator==(const LoadProgress&, const LoadProgress&) = default;
};

// Sends {"days_done":…,"days_total":…,"date":…} on the channel. A failure to send is ignored:
// the load goes on whatever the page does with its messages.
void load_progress_json(const Channel& channel, const LoadProgress& progress) noexcept;

}  // namespace kestrune
