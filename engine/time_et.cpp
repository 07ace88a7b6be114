#include "engine/time_et.hpp"

#include <optional>
#include <string>

#include "engine/unicode_trim.hpp"

namespace kestrune {
namespace {

// An optional "+" then digits only, at most 65535. Written by hand: std::from_chars refuses "+".
std::optional<std::uint32_t> parse_u16_field(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return value;
}

}  // namespace

std::expected<std::uint16_t, BacktestError> parse_time_et(std::string_view text) {
  const auto bad_time = [&] {
    return std::unexpected(BacktestError{BacktestError::Kind::bad_time, std::string(text)});
  };
  const std::string_view trimmed = trim_unicode_white_space(text);
  const std::size_t colon = trimmed.find(':');
  if (colon == std::string_view::npos) return bad_time();
  const auto hour = parse_u16_field(trimmed.substr(0, colon));
  const auto minute = parse_u16_field(trimmed.substr(colon + 1));
  if (!hour || !minute || *hour > 23 || *minute > 59) return bad_time();
  return static_cast<std::uint16_t>(*hour * 60 + *minute);
}

}  // namespace kestrune
