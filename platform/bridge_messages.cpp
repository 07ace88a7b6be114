#include "platform/bridge_messages.hpp"

#include <algorithm>
#include <charconv>
#include <variant>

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

// GCC 12 sees an overlapping copy inside std::string's replace where none can be (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
std::string answer_json(const Answer& answer) {
  return "{" + ok_and_value(answer) + "}";
}
#pragma GCC diagnostic pop

std::string answer_json(std::uint64_t call, const Answer& answer) {
  return "{\"id\":" + decimal(call) + "," + ok_and_value(answer) + "}";
}

std::optional<std::uint64_t> window_call_id(std::string_view offered_key, double id,
                                            std::string_view key) {
  constexpr double kLargestExact = 9007199254740992.0;
  if (!same_key(key, offered_key)) return std::nullopt;
  if (!(id >= 1 && id <= kLargestExact) ||
      id != static_cast<double>(static_cast<std::uint64_t>(id))) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(id);
}

}  // namespace kestrune
