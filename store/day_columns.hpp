#pragma once
// Finds the columns of a day file by name and checks their types: the annotations our writer
// and other writers put on the same columns are accepted, anything else is mistyped.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "parquet/flat_schema.hpp"

namespace kestrune {

enum class DayColumnType : unsigned char {
  minute,   // INT32 as an unsigned 16-bit integer (minute_et)
  int32,    // INT32 as a signed 32-bit integer, or bare (expiry, scaled prices)
  double_,  // DOUBLE, bare (strike, spot, float prices)
  boolean,  // BOOLEAN, bare (is_call)
};

// The column, or the text "column {name} is missing or mistyped".
std::expected<const parquet::LeafColumn*, std::string> find_day_column(
    const std::vector<parquet::LeafColumn>& columns, std::string_view name, DayColumnType type);

}  // namespace kestrune
