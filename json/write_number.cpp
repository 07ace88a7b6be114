// The number form every JSON text of the system uses. std::to_chars gives the shortest
// digits but lays them out as "1e+05" or "1e-05", so only its digits and exponent are taken.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "json/append.hpp"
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

char* copy(char* p, const char* text, int count) {
  for (int i = 0; i < count; ++i) *p++ = text[i];
  return p;
}

char* fill(char* p, char c, int count) {
  for (int i = 0; i < count; ++i) *p++ = c;
  return p;
}

char* write_plain(char* p, const Decimal& d) {
  if (d.exponent < 0) {
    *p++ = '0';
    *p++ = '.';
    p = fill(p, '0', -d.exponent - 1);
    return copy(p, d.digits.data(), d.count);
  }
  const int whole_digits = d.exponent + 1;
  if (d.count <= whole_digits) {
    p = copy(p, d.digits.data(), d.count);
    p = fill(p, '0', whole_digits - d.count);
    *p++ = '.';
    *p++ = '0';
    return p;
  }
  p = copy(p, d.digits.data(), whole_digits);
  *p++ = '.';
  return copy(p, d.digits.data() + whole_digits, d.count - whole_digits);
}

char* write_exponent_form(char* p, const Decimal& d) {
  *p++ = d.digits[0];
  if (d.count > 1) {
    *p++ = '.';
    p = copy(p, d.digits.data() + 1, d.count - 1);
  }
  *p++ = 'e';
  *p++ = d.exponent < 0 ? '-' : '+';
  return std::to_chars(p, p + 4, std::abs(d.exponent)).ptr;
}

// Longest form: a sign, "0.0000" and 17 digits.
constexpr std::size_t kMaxNumberLength = 32;

char* write_number_chars(char* p, double x) {
  if (!std::isfinite(x)) return copy(p, "null", 4);
  if (std::signbit(x)) *p++ = '-';
  if (x == 0) return copy(p, "0.0", 3);
  const Decimal decimal = shortest_decimal(std::fabs(x));
  // The shortest digits of a double below 1e-5 or from 1e16 up never cross these exponents.
  if (decimal.exponent >= -5 && decimal.exponent < 16) return write_plain(p, decimal);
  return write_exponent_form(p, decimal);
}

}  // namespace

void write_json_number(std::string& out, double x) {
  append_with(out, kMaxNumberLength, [x](char* p) { return write_number_chars(p, x); });
}

void write_json_number(std::string& out, std::optional<double> x) {
  if (x) {
    write_json_number(out, *x);
  } else {
    out += "null";
  }
}

}  // namespace kestrune::json
