#pragma once
// BYTE_STREAM_SPLIT for doubles: byte k of every value in stream k, the eight streams one after
// another, so that the like bytes of neighbouring values (signs, exponents) sit together for
// the compressor.

#include <span>
#include <string>

namespace kestrune::parquet {

void append_byte_stream_split(std::string& out, std::span<const double> values);

}  // namespace kestrune::parquet
