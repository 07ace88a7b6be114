#pragma once
// The decimal number texts of the Databento service's records, read the way its client reads
// them (integers: engine/integer_text.hpp). std::from_chars alone would refuse a leading "+"
// and take "inf" and "nan".

#include <optional>
#include <string_view>

namespace kestrune {

// An optional sign, digits with a point ("1.", ".5"), an optional exponent; the whole text.
// A magnitude below the smallest double reads as zero of its sign, one above the largest as
// none.
std::optional<double> read_decimal_text(std::string_view text);

}  // namespace kestrune
