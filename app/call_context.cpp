#include "app/call_context.hpp"

#include <string>
#include <variant>

namespace kestrune {
namespace {

// The last member of that name: a bridge that meets a member twice keeps the later one.
const json::Value* argument_member(const json::Value& args, std::string_view key) {
  if (args.kind() != json::Kind::object) return nullptr;
  const json::Value* found = nullptr;
  for (const json::Member& member : args.as_object()) {
    if (member.name == key) found = &member.value;
  }
  return found;
}

}  // namespace

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

const json::Value* CallContext::arg_value(std::string_view key) {
  std::string reason;
  if (std::holds_alternative<Bytes>(call_.payload)) {
    reason = "command " + command() + " expected a value for key " + std::string(key) +
             " but the IPC call used a bytes payload";
  } else {
    const json::Value* value = argument_member(std::get<json::Value>(call_.payload), key);
    if (value != nullptr) return value;
    reason = "command " + command() + " missing required key " + std::string(key);
  }
  reject_text(invalid_args_text(key, command(), reason));
  return nullptr;
}

std::optional<Channel> CallContext::channel_arg(std::string_view key) {
  const json::Value* value = arg_value(key);
  if (value == nullptr) return std::nullopt;
  std::optional<Channel> channel = call_.channel_from ? call_.channel_from(*value) : std::nullopt;
  if (!channel) {
    reject_text(invalid_args_text(key, command(), "expected a channel reference"));
  }
  return channel;
}

}  // namespace kestrune
