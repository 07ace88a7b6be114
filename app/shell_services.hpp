#pragma once
// What only a host can do for the shell operations: check for and install an update of the
// program, and start it again. The host commands reach these through HostPort; a host without
// them (a test) answers nullptr.

#include <expected>
#include <optional>
#include <string>

namespace kestrune {

class Channel;

// An update newer than this copy, as update_check answers it.
struct UpdateFound {
  std::string version;
  std::string current_version;
  std::optional<std::string> date;  // the manifest's pub_date
  std::optional<std::string> body;  // the manifest's notes
  friend bool operator==(const UpdateFound&, const UpdateFound&) = default;
};

class UpdateService {
 public:
  virtual ~UpdateService() = default;
  // Blocking. Nothing when no newer version is offered; an update found is kept for install.
  // A failure is one line of text.
  virtual std::expected<std::optional<UpdateFound>, std::string> check() = 0;
  // Blocking. Downloads, verifies and installs the kept update, one install at a time, sending
  // the download's events on `events`.
  virtual std::expected<void, std::string> install(const Channel& events) = 0;
};

class RestartService {
 public:
  virtual ~RestartService() = default;
  // On the main thread: starts the program again, leaving this process running.
  virtual std::expected<void, std::string> start_again() = 0;
  // On the main thread, after a successful start_again and its answer: ends this process through
  // the host's main loop.
  virtual void leave() = 0;
};

}  // namespace kestrune
