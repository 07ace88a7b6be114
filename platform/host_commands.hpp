#pragma once
// The calls a host accepts: its own operations first, then the core's commands. Anything else
// is refused with "Command NAME not found", so the window allows exactly the core's commands and
// the shell operations below.

#include <span>

#include "app/app_state.hpp"
#include "app/blocking_pool.hpp"
#include "app/call.hpp"
#include "app/dispatcher.hpp"

namespace kestrune {

// app_version, update_check, update_install, app_restart
std::span<const CommandEntry> shell_commands();

// On the main thread, in the order calls arrive.
void deliver_call(std::span<const CommandEntry> host_commands, AppState& state, HostPort& host,
                  BlockingPool& pool, Call&& call);

}  // namespace kestrune
