#include "platform/bridge_messages.hpp"

#include <algorithm>
#include <charconv>
#include <variant>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "platform/bridge_key.hpp"

namespace kestrune {
namespace {

std::string decimal(std::uint64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return std::string(digits, end);
}

// Line breaks can only stand between tokens of valid JSON, where a blank means the same.
std::string one_line(std::string_view json_text) {
  std::string text(json_text);
  std::ranges::replace(text, '\n', ' ');
  std::ranges::replace(text, '\r', ' ');
  return text;
}

std::string ok_and_value(const Answer& answer) {
  if (const auto* resolution = std::get_if<Resolution>(&answer)) {
    return "\"ok\":true,\"val\":" + one_line(resolution->json_text);
  }
  return "\"ok\":false,\"val\":" + json::to_text(std::get<Rejection>(answer).value);
}

}  // namespace

std::string channel_message_json(std::uint64_t channel, std::string_view message) {
  return "{\"ch\":" + decimal(channel) + ",\"msg\":" + one_line(message) + "}";
}

std::string answer_json(const Answer& answer) {
  return "{" + ok_and_value(answer) + "}";
}

std::string answer_json(std::uint64_t call, const Answer& answer) {
  return "{\"id\":" + decimal(call) + "," + ok_and_value(answer) + "}";
}

std::expected<WindowCall, std::string> read_window_call(std::string_view text,
                                                        std::string_view key) {
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(parsed.error().text());
  if (parsed->kind() != json::Kind::object) return std::unexpected("the call is not an object");
  const json::Value* offered_key = parsed->find("key");
  const json::Value* id = parsed->find("id");
  const json::Value* cmd = parsed->find("cmd");
  const json::Value* args = parsed->find("args");
  if (offered_key == nullptr || offered_key->kind() != json::Kind::string ||
      !same_key(key, offered_key->as_string())) {
    return std::unexpected("the call does not carry the key");
  }
  if (id == nullptr || id->kind() != json::Kind::u64 || cmd == nullptr ||
      cmd->kind() != json::Kind::string) {
    return std::unexpected("the call has no id or command name");
  }
  return WindowCall{id->as_u64(), cmd->as_string(), args ? *args : json::Value(json::Object{})};
}

}  // namespace kestrune
