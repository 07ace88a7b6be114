#include "platform/host_commands.hpp"

#include <array>
#include <string>

#include "app/app_config.hpp"
#include "app/call_context.hpp"
#include "json/write.hpp"

namespace kestrune {
namespace {

void app_version_command(CallContext& context) {
  context.resolve_json(json::to_text(json::Value(std::string(AppConfig::version))));
}

// No update source is configured yet: a check finds nothing, so nothing can be installed.
void update_check_command(CallContext& context) {
  context.resolve_json("null");
}

void update_install_command(CallContext& context) {
  context.reject_text("no update has been found to install");
}

void app_restart_command(CallContext& context) {
  context.resolve_json("null");
}

constexpr auto kShellCommands = std::to_array<CommandEntry>({
    {"app_version", RunsOn::main_thread, app_version_command},
    {"update_check", RunsOn::main_thread, update_check_command},
    {"update_install", RunsOn::main_thread, update_install_command},
    {"app_restart", RunsOn::main_thread, app_restart_command},
});

}  // namespace

std::span<const CommandEntry> shell_commands() {
  return kShellCommands;
}

void deliver_call(std::span<const CommandEntry> host_commands, AppState& state, HostPort& host,
                  BlockingPool& pool, Call&& call) {
  if (dispatch_call(host_commands, state, host, pool, std::move(call))) return;
  if (command_dispatcher(state, host, pool, std::move(call))) return;
  call.responder.reject(json::Value(command_not_found_text(call.name)));
}

}  // namespace kestrune
