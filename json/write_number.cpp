// The number form every JSON text of the system uses. std::to_chars gives the shortest
// digits but lays them out as "1e+05" or "1e-05", so only its digits and exponent are taken.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "json/write.hpp"

namespace kestrune::json {

namespace {

// The significant digits and the decimal exponent of the first one: 1234.5 is "12345", 3.
struct Decimal {
  std::array<char, 24> digits{};
  int count = 0;
  int exponent = 0;
};

Decimal shortest_decimal(double magnitude) {
  std::array<char, 32> text{};
  const char* end =
      std::to_chars(text.begin(), text.end(), magnitude, std::chars_format::scientific).ptr;
  Decimal decimal;
  const char* p = text.begin();
  for (; *p != 'e'; ++p) {
    if (*p != '.') decimal.digits[decimal.count++] = *p;
  }
  ++p;
  const bool negative = *p == '-';
  std::from_chars(p + 1, end, decimal.exponent);
  if (negative) decimal.exponent = -decimal.exponent;
  return decimal;
}

void write_plain(std::string& out, const Decimal& d) {
  if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.digits.data(), d.count);
    return;
  }
  const int whole_digits = d.exponent + 1;
  if (d.count <= whole_digits) {
    out.append(d.digits.data(), d.count);
    out.append(static_cast<std::size_t>(whole_digits - d.count), '0');
    out += ".0";
    return;
  }
  out.append(d.digits.data(), whole_digits);
  out += '.';
  out.append(d.digits.data() + whole_digits, d.count - whole_digits);
}

void write_exponent_form(std::string& out, const Decimal& d) {
  out += d.digits[0];
  if (d.count > 1) {
    out += '.';
    out.append(d.digits.data() + 1, d.count - 1);
  }
  out += d.exponent < 0 ? "e-" : "e+";
  std::array<char, 8> exponent{};
  char* end = std::to_chars(exponent.begin(), exponent.end(), std::abs(d.exponent)).ptr;
  out.append(exponent.data(), end);
}

}  // namespace

void write_json_number(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  if (std::signbit(x)) out += '-';
  if (x == 0) {
    out += "0.0";
    return;
  }
  const Decimal decimal = shortest_decimal(std::fabs(x));
  // The shortest digits of a double below 1e-5 or from 1e16 up never cross these exponents.
  if (decimal.exponent >= -5 && decimal.exponent < 16) {
    write_plain(out, decimal);
  } else {
    write_exponent_form(out, decimal);
  }
}

void write_json_number(std::string& out, std::optional<double> x) {
  if (x) {
    write_json_number(out, *x);
  } else {
    out += "null";
  }
}

}  // namespace kestrune::json
