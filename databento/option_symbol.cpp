#include "databento/option_symbol.hpp"

#include <algorithm>

#include "engine/civil_date.hpp"
#include "engine/unicode_trim.hpp"

namespace kestrune {
namespace {

constexpr std::size_t kTailLength = 15;  // YYMMDD, the right, eight strike digits

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint32_t digits_value(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

std::optional<OptionType> right_of(char letter) {
  if (letter == 'C' || letter == 'c') return OptionType::call;
  if (letter == 'P' || letter == 'p') return OptionType::put;
  return std::nullopt;
}

}  // namespace

std::optional<OptionSymbol> parse_option_symbol(std::string_view symbol) {
  symbol = trim_unicode_white_space(symbol);
  if (symbol.size() < kTailLength + 1) return std::nullopt;
  if (std::any_of(symbol.begin(), symbol.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 128; })) {
    return std::nullopt;
  }
  const std::string_view tail = symbol.substr(symbol.size() - kTailLength);
  const std::string_view date = tail.substr(0, 6);
  const std::string_view strike = tail.substr(7);
  const auto right = right_of(tail[6]);
  if (!right || !all_digits(date) || !all_digits(strike)) return std::nullopt;
  const std::uint32_t month = digits_value(date.substr(2, 2));
  const std::uint32_t day = digits_value(date.substr(4, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const auto year = static_cast<std::int32_t>(2000 + digits_value(date.substr(0, 2)));
  OptionSymbol parsed;
  parsed.root = trim_unicode_white_space(symbol.substr(0, symbol.size() - kTailLength));
  parsed.expiry = static_cast<std::int32_t>(days_from_civil(year, month, day));
  parsed.right = *right;
  parsed.strike = digits_value(strike) / 1000.0;
  return parsed;
}

}  // namespace kestrune
