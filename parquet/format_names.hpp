#pragma once
// The format's names of its codes, for error texts that name what a file uses.

#include <string_view>

#include "parquet/format_codes.hpp"

namespace kestrune::parquet {

std::string_view codec_name(Codec codec);
std::string_view encoding_name(Encoding encoding);
// BOOLEAN, INT32 and DOUBLE; "other" for the types a day file never holds.
std::string_view physical_type_name(PhysicalType type);

}  // namespace kestrune::parquet
