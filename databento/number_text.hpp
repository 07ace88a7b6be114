#pragma once
// The number texts of the Databento service's records, read the way its client reads them:
// integers with one optional sign, decimals with a point. std::from_chars alone would refuse
// a leading "+" and take "inf" and "nan".

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrune {

// An optional "+" or "-", then decimal digits only, within the type's range.
std::optional<std::int64_t> read_i64_text(std::string_view text);
std::optional<std::int32_t> read_i32_text(std::string_view text);
// An optional "+", then decimal digits only.
std::optional<std::uint32_t> read_u32_text(std::string_view text);

// An optional sign, digits with a point ("1.", ".5"), an optional exponent; the whole text.
// A magnitude below the smallest double reads as zero of its sign, one above the largest as
// none.
std::optional<double> read_decimal_text(std::string_view text);

}  // namespace kestrune
