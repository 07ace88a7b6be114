// The commands that only read or flag the shared state, answered in place.

#include <atomic>

#include "app/call_context.hpp"
#include "app/commands.hpp"

namespace kestrune {

// The engine's own version, not the application's.
void engine_version_command(CallContext& context) {
  context.resolve_json("\"0.1.0\"");
}

// One store: a flag set while no load runs cancels nothing and is cleared by the next load.
void cancel_load_command(CallContext& context) {
  context.state().cancel_flag->store(true, std::memory_order_relaxed);
  context.resolve_json("null");
}

}  // namespace kestrune
