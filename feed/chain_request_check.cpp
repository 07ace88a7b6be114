#include "feed/chain_request_check.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/integer_text.hpp"

namespace kestrune {

std::optional<std::string> check_chain_request(const ChainRequest& request) {
  constexpr std::array<std::uint16_t, 6> kIntervals = {1, 5, 10, 15, 30, 60};
  if (request.end < request.start) return "end date precedes start date";
  if (std::ranges::find(kIntervals, request.interval_minutes) == kIntervals.end()) {
    return "interval of " + integer_text(request.interval_minutes) +
           " minutes is not one of [1, 5, 10, 15, 30, 60]";
  }
  if (request.session_end_minute <= request.session_start_minute) {
    return "session ends before it starts";
  }
  return std::nullopt;
}

}  // namespace kestrune
