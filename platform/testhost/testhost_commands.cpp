/*
 * Builds the test host's command table as a copy of the shell commands plus testhost_echo, which
 * runs on the pool. The echo sends every element of its messages array over the given channel
 * before answering, so each message goes out ahead of the answer; a reject argument wins over
 * answer, and with neither the answer is null.
 */
#include "platform/testhost/testhost_commands.hpp"

#include "app/call_context.hpp"
#include "json/write.hpp"
#include "platform/host_commands.hpp"

namespace kestrune {
namespace {

void echo_command(CallContext& context) {
  std::optional<Channel> channel = context.channel_arg("channel");
  if (!channel) return;
  const json::Value* messages = context.arg_value("messages");
  if (messages == nullptr) return;
  if (messages->kind() != json::Kind::array) {
    context.reject_text("messages must be an array");
    return;
  }
  for (const json::Value& message : messages->as_array()) channel->send(json::to_text(message));
  const json::Value* args = std::get_if<json::Value>(&context.payload());
  if (const json::Value* reject = args->find("reject")) {
    context.reject_value(*reject);
    return;
  }
  const json::Value* answer = args->find("answer");
  context.resolve_json(answer ? json::to_text(*answer) : "null");
}

}  // namespace

std::vector<CommandEntry> testhost_commands() {
  std::vector<CommandEntry> commands(shell_commands().begin(), shell_commands().end());
  commands.push_back({"testhost_echo", RunsOn::pool, echo_command});
  return commands;
}

}  // namespace kestrune
