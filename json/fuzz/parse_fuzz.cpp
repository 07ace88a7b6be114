// libFuzzer target: any bytes either parse or give a refusal, and whatever parses writes back
// to a text that parses to the same value and writes back to the same bytes. The same bytes
// written as a JSON string always parse back to a string.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/parse.hpp"
#include "json/write.hpp"

namespace {

void check_round_trip(const kestrune::json::Value& value, kestrune::json::Layout layout) {
  const std::string text = kestrune::json::to_text(value, layout);
  const auto again = kestrune::json::parse(text);
  if (!again.has_value() || !(*again == value)) __builtin_trap();
  if (kestrune::json::to_text(*again, layout) != text) __builtin_trap();
}

void check_string(std::string_view bytes) {
  std::string text;
  kestrune::json::write_json_string(text, bytes);
  const auto again = kestrune::json::parse(text);
  if (!again.has_value() || again->kind() != kestrune::json::Kind::string) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_string(text);
  const auto value = kestrune::json::parse(text);
  if (!value.has_value()) {
    if (value.error().message.empty() || value.error().position.column > size) __builtin_trap();
    return 0;
  }
  check_round_trip(*value, kestrune::json::Layout::compact);
  check_round_trip(*value, kestrune::json::Layout::pretty);
  return 0;
}
