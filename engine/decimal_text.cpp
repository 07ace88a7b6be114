#include "engine/decimal_text.hpp"

#include <charconv>
#include <cmath>

namespace kestrune {

std::string shortest_decimal_text(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // The largest double has 309 integer digits.
  char buffer[330];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  return std::string(buffer, end);
}

}  // namespace kestrune
