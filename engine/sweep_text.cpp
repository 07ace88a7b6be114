/*
 * Turns a sweep's axes into the labels and value texts the page shows. Each axis gets a fixed
 * label chosen by its variant index, or a leg label built from the base strategy's legs. Each
 * value is written by its type: doubles are placed around the decimal point from their shortest
 * scientific digits, and absent values read "off".
 */
#include "engine/sweep_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

#include "engine/integer_text.hpp"

namespace kestrune {
namespace {

// Labels of the first nine axes, in variant order.
constexpr std::array<std::string_view, 9> kFixedLabels = {
    "entry DTE", "entry time", "profit target %", "stop loss %", "exit time",
    "exit DTE",  "max days",   "contracts",       "capital %"};

// leg + 1 in decimal; the largest index names leg 2^64, which does not fit in 64 bits.
std::string leg_number(std::uint64_t leg) {
  if (leg == std::numeric_limits<std::uint64_t>::max()) return "18446744073709551616";
  return integer_text(leg + 1);
}

// A leg index past the base's legs still gets a label, only without the strike-mode suffix; the
// return after the switch covers a mode value outside the three listed.
std::string leg_strike_label(std::uint64_t leg, std::span<const LegSpec> legs) {
  std::string label = "leg " + leg_number(leg);
  if (leg >= legs.size()) return label;
  switch (legs[leg].strike.mode) {
    case StrikeMode::delta:
      return label + " delta";
    case StrikeMode::offset_pct:
      return label + " offset %";
    case StrikeMode::absolute:
      return label + " strike";
  }
  return label;
}

std::string value_text(std::uint32_t value) {
  return integer_text(value);
}
std::string value_text(double value) {
  return sweep_value_text(value);
}
std::string value_text(const std::string& value) {
  return value;
}

template <class T>
std::string value_text(const std::optional<T>& value) {
  return value ? value_text(*value) : std::string("off");
}

}  // namespace

std::string sweep_axis_label(const SweepAxis& axis, std::span<const LegSpec> legs) {
  if (const auto* leg_strike = std::get_if<SweepAxis::LegStrike>(&axis.variant)) {
    return leg_strike_label(leg_strike->leg, legs);
  }
  // The index is not checked, so every alternative other than LegStrike must sit at variant index
  // 0 to 8 to land inside the nine labels.
  return std::string(kFixedLabels[axis.variant.index()]);
}

// Shortest round-trip digits from the scientific form, then placed around the decimal point,
// so 1e300 reads "1" and 300 zeros rather than the exact binary expansion.
std::string sweep_value_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // 32 characters leave room for the longest shortest-form scientific double: a sign, 17 digits,
  // the point and "e-308" make 24.
  std::array<char, 32> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::scientific)
                       .ptr;
  const std::string_view scientific(buffer.data(), end);
  const std::size_t e = scientific.find('e');
  std::string text;
  std::string significant;
  // The sign goes straight to the output and the point is dropped, so "-1.6e-01" leaves text "-"
  // and significant "16".
  for (char c : scientific.substr(0, e)) {
    if (c == '-') {
      text.push_back(c);
    } else if (c != '.') {
      significant.push_back(c);
    }
  }
  std::string_view exponent_text = scientific.substr(e + 1);
  // std::from_chars does not accept a leading plus, so "e+01" must lose it before parsing.
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  // Digits before the decimal point.
  const long whole_digits = static_cast<long>(exponent) + 1;
  const long count = static_cast<long>(significant.size());
  // Traces: 0.16 is "1.6e-01", whole_digits 0, giving "0.16"; 25 is "2.5e+01", whole_digits 2
  // equals the digit count, giving "25"; 1234.5 has whole_digits 4 of 5 digits, giving "1234.5"; 0
  // gives "0".
  if (whole_digits <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-whole_digits), '0');
    text += significant;
  } else if (whole_digits >= count) {
    text += significant;
    text.append(static_cast<std::size_t>(whole_digits - count), '0');
  } else {
    text += significant.substr(0, static_cast<std::size_t>(whole_digits));
    text += '.';
    text += significant.substr(static_cast<std::size_t>(whole_digits));
  }
  return text;
}

std::vector<std::string> sweep_value_texts(const SweepAxis& axis) {
  return std::visit(
      [](const auto& variant) {
        std::vector<std::string> texts;
        texts.reserve(variant.values.size());
        for (const auto& value : variant.values) texts.push_back(value_text(value));
        return texts;
      },
      axis.variant);
}

}  // namespace kestrune
