#pragma once
// The texts the page shows for a sweep's axes and their values.

#include <span>
#include <string>
#include <vector>

#include "engine/strategy.hpp"
#include "engine/sweep.hpp"

namespace kestrune {

// "stop loss %" and so on; for leg_strike "leg {n} delta" / "leg {n} offset %" /
// "leg {n} strike" by the leg's strike mode, or "leg {n}" when the base has no such leg.
std::string sweep_axis_label(const SweepAxis& axis, std::span<const LegSpec> legs);

// An integral value without decimals ("25", "-2"), any other in its shortest round-trip digits
// without an exponent ("0.16"); "NaN", "inf", "-inf" when not finite.
std::string sweep_value_text(double value);

// One text per value of the axis; null values read "off", texts are copied unchanged.
std::vector<std::string> sweep_value_texts(const SweepAxis& axis);

}  // namespace kestrune
