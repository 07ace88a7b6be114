#pragma once
// CSV text built in memory: fields quoted only where they must be, LF line ends.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/result.hpp"

namespace kestrune {

// A whole number in decimal digits.
std::string csv_count_text(std::uint64_t n);
// Exactly `decimals` digits after the point, rounded from the exact binary value with ties to
// even, never in exponent form ("-0.00" for -0.001).
std::string csv_decimal_text(double x, int decimals);

// Quoted (inner quotes doubled) only when the field holds a comma, a double quote, CR or LF.
void write_csv_field(std::string_view field, std::string& out);
// Fields separated by commas, then one LF; no fields gives a lone LF.
void write_csv_row(std::span<const std::string> fields, std::string& out);
// The statistics as value texts in member order: counts as digits, money to 2 decimals, rates
// to 4; an absent profit factor is the empty text.
std::array<std::string, 15> stats_csv_values(const BacktestStats& stats);

}  // namespace kestrune
