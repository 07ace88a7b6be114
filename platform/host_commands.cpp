#include "platform/host_commands.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "app/app_config.hpp"
#include "app/call_context.hpp"
#include "app/shell_services.hpp"
#include "json/write.hpp"

namespace kestrune {
namespace {

void app_version_command(CallContext& context) {
  context.resolve_json(json::to_text(json::Value(std::string(AppConfig::version))));
}

constexpr std::string_view kNoUpdateServer = "this build has no update server configured";

std::string update_found_json(const UpdateFound& found) {
  std::string text;
  json::Writer writer(text);
  writer.begin_object();
  writer.member("version", found.version);
  writer.member("current_version", found.current_version);
  writer.member("date", found.date);
  writer.member("body", found.body);
  writer.end_object();
  return text;
}

void update_check_command(CallContext& context) {
  UpdateService* updates = context.host().updates();
  if (updates == nullptr) return context.reject_text(std::string(kNoUpdateServer));
  auto found = updates->check();
  if (!found) return context.reject_text(std::move(found.error()));
  context.resolve_json(*found ? update_found_json(**found) : "null");
}

void update_install_command(CallContext& context) {
  std::optional<Channel> events = context.channel_arg("onEvent");
  if (!events) return;
  UpdateService* updates = context.host().updates();
  if (updates == nullptr) return context.reject_text("no update has been found to install");
  auto installed = updates->install(*events);
  if (!installed) return context.reject_text(std::move(installed.error()));
  context.resolve_json("null");
}

// The answer goes out first; the host then leaves through its main loop.
void app_restart_command(CallContext& context) {
  RestartService* restarter = context.host().restarter();
  if (restarter == nullptr) return context.reject_text("this host cannot restart the program");
  auto started = restarter->start_again();
  if (!started) return context.reject_text(std::move(started.error()));
  context.resolve_json("null");
  restarter->leave();
}

constexpr auto kShellCommands = std::to_array<CommandEntry>({
    {"app_version", RunsOn::main_thread, app_version_command},
    {"update_check", RunsOn::pool, update_check_command},
    {"update_install", RunsOn::pool, update_install_command},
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
