#pragma once
// Writes one Parquet file of flat REQUIRED columns: row groups of a bounded number of rows, one
// chunk per column in each, version 1 data pages of a fixed number of values, every page one
// ZSTD frame, statistics per chunk only, no dictionary. The values are pulled page by page
// from each column's source, so a caller can hand over columns it builds on the fly (a
// permutation applied while writing) without holding them whole.

#include <algorithm>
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

// Fills `out` with the values of rows first_row, first_row + 1, ...
template <class T>
using ValueSource = std::function<void(std::uint64_t first_row, std::span<T> out)>;
using ColumnValues =
    std::variant<ValueSource<bool>, ValueSource<std::int32_t>, ValueSource<double>>;

struct Column {
  ColumnSpec spec;
  ColumnValues values;  // of the spec's type
};

struct Table {
  std::vector<Column> columns;
  std::uint64_t rows = 0;
  std::vector<KeyValue> key_value_metadata;
  std::string created_by;
};

struct TableOptions {
  std::uint64_t row_group_rows = 1024 * 1024;
  std::uint32_t page_values = 128 * 1024;
  int zstd_level = 3;
};

// Receives the file's bytes in order; a failure's text ends the writing.
using ByteSink = std::function<std::expected<void, std::string>(std::string_view bytes)>;

// The whole file, from "PAR1" to "PAR1". A table of no rows has no row group. The text of
// what failed otherwise: a column that does not suit its spec, the compressor, or the sink.
std::expected<void, std::string> write_table(const Table& table, const ByteSink& sink,
                                             const TableOptions& options = {});

// A source that copies from values held whole.
template <class T>
ValueSource<T> values_from(std::span<const T> values) {
  return [values](std::uint64_t first_row, std::span<T> out) {
    const auto from = values.begin() + static_cast<std::ptrdiff_t>(first_row);
    std::copy(from, from + static_cast<std::ptrdiff_t>(out.size()), out.begin());
  };
}

}  // namespace kestrune::parquet
