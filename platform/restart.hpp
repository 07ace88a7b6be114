#pragma once
// Restarting the program: its path and arguments are recorded when it starts (before the
// toolkit edits argv), a new process is spawned with them, and the old one then leaves through
// its host's main loop. The new process inherits standard input, output and error and no other
// descriptor, so it does not keep the old one's sockets or display connection open.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shell_services.hpp"

namespace kestrune {

struct RestartTarget {
  std::filesystem::path program;  // the real path of the running program
  std::vector<std::string> argv;  // as the process received it, argv[0] included
  // NAME=value entries the new process gets on top of this one's environment.
  std::vector<std::string> added_environment{};
};

// The program's own file: the real path of /proc/self/exe.
std::expected<std::filesystem::path, std::string> running_program_path();

std::expected<RestartTarget, std::string> record_restart_target(int argc, char** argv);

// Starts the program without waiting for it and gives its process id; a program that cannot be
// started is an error.
std::expected<pid_t, std::string> spawn_program(const RestartTarget& target);

class ProcessRestarter final : public RestartService {
 public:
  // `leave` ends the host's main loop; the host then ends the process.
  ProcessRestarter(RestartTarget target, std::function<void()> leave)
      : target_(std::move(target)), leave_(std::move(leave)) {}

  std::expected<void, std::string> start_again() override {
    auto started = spawn_program(target_);
    if (!started) return std::unexpected(std::move(started.error()));
    return {};
  }
  void leave() override { leave_(); }

 private:
  RestartTarget target_;
  std::function<void()> leave_;
};

}  // namespace kestrune
