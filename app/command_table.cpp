#include <array>

#include "app/commands.hpp"
#include "app/dispatcher.hpp"

namespace kestrune {
namespace {

constexpr auto kCommands = std::to_array<CommandEntry>({
    {"engine_version", RunsOn::main_thread, engine_version_command},
    {"cancel_load", RunsOn::main_thread, cancel_load_command},
});

}  // namespace

std::span<const CommandEntry> command_table() {
  return kCommands;
}

}  // namespace kestrune
