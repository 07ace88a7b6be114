/*
 * Reads arguments and answers for a command. A refused argument rejects the call with the bridge's
 * invalid-args string and gives nothing back. A caller therefore only checks for null or empty,
 * then returns without answering again.
 */
#include "app/call_context.hpp"

#include <string>
#include <variant>

#include "app/command_error.hpp"
#include "json/argument.hpp"

namespace kestrune {

const json::Value* CallContext::arg_value(std::string_view key) {
  std::string reason;
  if (std::holds_alternative<Bytes>(call_.payload)) {
    reason = "command " + command() + " expected a value for key " + std::string(key) +
             " but the IPC call used a bytes payload";
  } else {
    const json::Value* value = json::find_argument(std::get<json::Value>(call_.payload), key);
    if (value != nullptr) return value;
    reason = json::missing_key_text(command(), key);
  }
  reject_text(json::invalid_args_text(key, command(), reason));
  return nullptr;
}

std::optional<Channel> CallContext::channel_arg(std::string_view key) {
  const json::Value* value = arg_value(key);
  if (value == nullptr) return std::nullopt;
  // A host without channel_from refuses every channel argument, in the same way as a value that is
  // not a reference.
  std::optional<Channel> channel = call_.channel_from ? call_.channel_from(*value) : std::nullopt;
  if (!channel) {
    reject_text(json::invalid_args_text(key, command(), "expected a channel reference"));
  }
  return channel;
}

void CallContext::reject(const CommandError& error) {
  reject_value(to_invoke_error(error));
}

}  // namespace kestrune
