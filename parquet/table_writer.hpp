#pragma once
// Writes one Parquet file of flat REQUIRED columns: row groups of a bounded number of rows, one
// chunk per column in each, version 1 data pages of a fixed number of values, every page one
// ZSTD frame with its CRC-32 in its header, statistics per chunk only, no dictionary. The rows
// are pulled a page at a time from the table's source, so a caller can hand over rows it
// builds on the fly (a permutation applied while writing) without holding its columns whole; a
// row group's compressed chunks are held until the group is complete.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "parquet/file_metadata.hpp"
#include "parquet/format_codes.hpp"

namespace kestrune::parquet {

struct ColumnSpec {
  std::string name;
  PhysicalType type = PhysicalType::int32;  // boolean, int32 or double_
  // plain for every type, delta_binary_packed for int32, byte_stream_split for double_.
  Encoding encoding = Encoding::plain;
  std::optional<ConvertedType> converted_type;
  std::optional<IntegerAnnotation> integer;
};

// One page of one column: as many values as rows asked, of the column's type.
using PageValues = std::variant<std::span<bool>, std::span<std::int32_t>, std::span<double>>;
// Fills rows first_row, first_row + 1, ... of every column at once (pages[c] for column c), so
// a source that builds its rows on the fly visits each row once.
using RowSource = std::function<void(std::uint64_t first_row, std::span<const PageValues> pages)>;

struct Table {
  std::vector<ColumnSpec> columns;
  std::uint64_t rows = 0;
  RowSource source;
  std::vector<KeyValue> key_value_metadata;
  std::string created_by;
};

struct TableOptions {
  std::uint64_t row_group_rows = 1024 * 1024;
  std::uint32_t page_values = 128 * 1024;
  int zstd_level = 3;
  bool page_checksums = true;  // each page's CRC-32 in its header, for readers to verify
};

// Receives the file's bytes in order; a failure's text ends the writing.
using ByteSink = std::function<std::expected<void, std::string>(std::string_view bytes)>;

// The whole file, from "PAR1" to "PAR1". A table of no rows has no row group. The text of
// what failed otherwise: a column whose encoding does not suit its type, the compressor, or
// the sink.
std::expected<void, std::string> write_table(const Table& table, const ByteSink& sink,
                                             const TableOptions& options = {});

// Columns held whole, and a source that copies from them.
using HeldColumn =
    std::variant<std::span<const bool>, std::span<const std::int32_t>, std::span<const double>>;
RowSource rows_from(std::vector<HeldColumn> columns);

}  // namespace kestrune::parquet
