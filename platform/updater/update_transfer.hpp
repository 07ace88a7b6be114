#pragma once
// The updater's HTTP GET on libcurl. Redirects are followed here, not by libcurl, so that every
// hop passes the rules of update_url; the body of the final 2xx answer streams to the sink. The
// status is judged once the final head is in: nothing reaches the sink for any other answer.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

struct TransferLimits {
  std::uint64_t max_bytes = 0;
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{0};  // 0: none
  long low_speed_bytes = 0;                    // 0: no low-speed check
  std::chrono::seconds low_speed_time{0};
  int max_redirects = 5;
};

struct TransferSink {
  // Once, before any chunk: the size the server announced, if any.
  std::function<std::expected<void, std::string>(std::optional<std::uint64_t> content_length)>
      started;
  std::function<std::expected<void, std::string>(std::span<const std::uint8_t> bytes)> chunk;
};

// Gets `url` into the sink; a failure is one line of text naming the address.
std::expected<void, std::string> update_http_get(std::string_view url, const TransferLimits& limits,
                                                 TransferSink& sink);

}  // namespace kestrune
