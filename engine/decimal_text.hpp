#pragma once
// Numbers written for people: plain decimal notation, never an exponent.

#include <string>

namespace kestrune {

// The shortest plain decimal that reads back to the same double (4500, 4502.5, 0.0000001,
// -0); "NaN", "inf" and "-inf" for the values that are not finite.
std::string shortest_decimal_text(double x);

}  // namespace kestrune
