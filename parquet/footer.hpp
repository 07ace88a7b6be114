#pragma once
// The end of a Parquet file: the metadata length and "PAR1" in the last eight bytes, the
// thrift FileMetaData before them, and "PAR1" at the very start.

#include <cstdint>
#include <expected>

#include "parquet/byte_source.hpp"
#include "parquet/file_metadata.hpp"
#include "parquet/read_error.hpp"

namespace kestrune::parquet {

struct Footer {
  FileMetaData metadata;
  std::uint64_t data_end = 0;  // where the metadata starts: column data lies before it
};

// A format error when the file is under 12 bytes, a magic is missing, the length points
// outside the file, or the metadata does not decode (a required member missing included);
// io when the bytes cannot be read. Columns are not looked at.
std::expected<Footer, ReadError> read_footer(const ByteSource& source);

}  // namespace kestrune::parquet
