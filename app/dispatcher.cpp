#include "app/dispatcher.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/call_context.hpp"
#include "app/command_error.hpp"

namespace kestrune {
namespace {

// The fault boundary of every command: the call is answered with kind internal and the
// thread goes on.
void run_body(const CommandEntry& entry, CallContext& context) noexcept {
  std::string text = "command " + std::string(entry.name) + " failed: ";
  try {
    entry.body(context);
    return;
  } catch (const std::exception& fault) {
    text += fault.what();
  } catch (...) {
    text += "unknown fault";
  }
  try {
    context.reject(CommandError::internal(std::move(text)));
  } catch (...) {
    // Nothing more can be told; the responder's own drop answer is all that is left.
  }
}

}  // namespace

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

bool dispatch_call(std::span<const CommandEntry> table, AppState& state, HostPort& host,
                   BlockingPool& pool, Call&& call) {
  auto entry = std::ranges::find(table, std::string_view(call.name), &CommandEntry::name);
  if (entry == table.end()) return false;
  CallContext context(std::move(call), state, host, pool);
  if (entry->runs_on == RunsOn::main_thread) {
    run_body(*entry, context);
    return true;
  }
  try {
    pool.submit(
        [entry = *entry, context = std::move(context)]() mutable { run_body(entry, context); });
  } catch (...) {
    // The job, and with it the call, is gone: its responder has rejected on the way out.
  }
  return true;
}

bool command_dispatcher(AppState& state, HostPort& host, BlockingPool& pool, Call&& call) {
  return dispatch_call(command_table(), state, host, pool, std::move(call));
}

}  // namespace kestrune
