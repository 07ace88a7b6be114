#pragma once
// Every call of the page reaches `command_dispatcher`. The command table says for each
// command whether it is answered in place, on the thread that delivered the call, or runs as
// one job on the blocking pool and answers later. Later subsystems add their commands as rows
// of the table (command_table.cpp). A fault (exception) in any command answers kind internal
// with its text; the process keeps running.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "app/blocking_pool.hpp"
#include "app/call.hpp"

namespace kestrune {

class CallContext;

enum class RunsOn : std::uint8_t { main_thread, pool };

struct CommandEntry {
  std::string_view name;
  RunsOn runs_on;
  void (*body)(CallContext& context);
};

// Every command of the core.
std::span<const CommandEntry> command_table();

// Takes the call when its name matches a command byte for byte, and gives true. Otherwise it
// gives false and leaves the call untouched; the host then rejects it with
// `command_not_found_text`. Called by the host on its main thread.
bool command_dispatcher(AppState& state, HostPort& host, BlockingPool& pool, Call&& call);

// The same over another table (a host or a test with commands of its own).
bool dispatch_call(std::span<const CommandEntry> table, AppState& state, HostPort& host,
                   BlockingPool& pool, Call&& call);

// "Command {} not found"
std::string command_not_found_text(std::string_view name);

}  // namespace kestrune
