#pragma once
// The events an install sends while its download runs: Started once (before any Progress),
// Progress for every chunk received (their lengths sum to the bytes received), Finished after
// the last byte.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace kestrune {

struct DownloadStarted {
  std::optional<std::uint64_t> content_length;  // when the server announced it
  friend bool operator==(const DownloadStarted&, const DownloadStarted&) = default;
};
struct DownloadProgress {
  std::uint64_t chunk_length = 0;
  friend bool operator==(const DownloadProgress&, const DownloadProgress&) = default;
};
struct DownloadFinished {
  friend bool operator==(const DownloadFinished&, const DownloadFinished&) = default;
};

using DownloadEvent = std::variant<DownloadStarted, DownloadProgress, DownloadFinished>;
using DownloadEvents = std::function<void(const DownloadEvent& event)>;

// {"event":"Started","data":{"contentLength":n|null}}, {"event":"Progress","data":
// {"chunkLength":n}}, {"event":"Finished"}
std::string download_event_json(const DownloadEvent& event);

}  // namespace kestrune
