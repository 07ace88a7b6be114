#include "json/number_text.hpp"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace kestrune::json {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Decimal exponent of the leading significant digit of a number text that from_chars found
// out of range: from 0 up the value overflowed, below 0 it underflowed to zero.
std::int64_t decimal_magnitude(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  if (*p == '-') ++p;
  std::int64_t magnitude = -1;
  bool significant = false;
  for (; p < end && is_digit(*p); ++p) {
    if (*p != '0') significant = true;
    if (significant) ++magnitude;
  }
  if (p < end && *p == '.') {
    for (++p; p < end && is_digit(*p); ++p) {
      if (significant) continue;
      if (*p != '0') {
        significant = true;
      } else {
        --magnitude;
      }
    }
  }
  std::int64_t exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    for (; p < end; ++p) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent;
}

}  // namespace

std::optional<double> json_number_as_double(std::string_view text) {
  double number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc::result_out_of_range) return number;
  if (decimal_magnitude(text) >= 0) return std::nullopt;
  return text.front() == '-' ? -0.0 : 0.0;
}

}  // namespace kestrune::json
