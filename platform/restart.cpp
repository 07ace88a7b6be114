#include "platform/restart.hpp"

#include <signal.h>
#include <spawn.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "files/os_error.hpp"

extern char** environ;

namespace kestrune {
namespace {

// Frees the spawn attributes and file actions on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::expected<std::filesystem::path, std::string> running_program_path() {
  std::unique_ptr<char, decltype(&std::free)> path(::realpath("/proc/self/exe", nullptr),
                                                   &std::free);
  if (!path) return std::unexpected("cannot find the running program: " + os_error_text(errno));
  return std::filesystem::path(path.get());
}

std::expected<RestartTarget, std::string> record_restart_target(int argc, char** argv) {
  auto program = running_program_path();
  if (!program) return std::unexpected(std::move(program.error()));
  return RestartTarget{std::move(*program), std::vector<std::string>(argv, argv + argc)};
}

std::expected<pid_t, std::string> spawn_program(const RestartTarget& target) {
  SpawnSetup setup;
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  // The toolkit's threads may block signals or handle them; the new process starts clean.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (const std::string& arg : target.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  for (const std::string& entry : target.added_environment) {
    environment.push_back(const_cast<char*>(entry.c_str()));
  }
  environment.push_back(nullptr);
  pid_t child = 0;
  const int error = ::posix_spawn(&child, target.program.c_str(), &setup.actions, &setup.attributes,
                                  argv.data(), environment.data());
  if (error != 0) {
    return std::unexpected("cannot start " + target.program.string() + ": " + os_error_text(error));
  }
  return child;
}

}  // namespace kestrune
