#pragma once
// The thrift structures of a Parquet file that this subset writes and reads: the footer
// (FileMetaData and what it holds) and the page header. Members keep the format's names;
// optional ones are those a file may leave out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parquet/format_codes.hpp"

namespace kestrune::parquet {

// LogicalType INTEGER (IntType).
struct IntegerAnnotation {
  std::int8_t bit_width = 0;
  bool is_signed = true;
  friend bool operator==(const IntegerAnnotation&, const IntegerAnnotation&) = default;
};

struct SchemaElement {
  std::optional<PhysicalType> type;  // absent for the root
  std::optional<Repetition> repetition_type;
  std::string name;
  std::optional<std::int32_t> num_children;  // the root's column count
  std::optional<ConvertedType> converted_type;
  std::optional<IntegerAnnotation> integer;  // logicalType when it is INTEGER
  bool other_logical_type = false;           // read: a logicalType other than INTEGER
  friend bool operator==(const SchemaElement&, const SchemaElement&) = default;
};

// Plain little-endian encodings of the column's values.
struct Statistics {
  std::optional<std::string> max_value;
  std::optional<std::string> min_value;
  std::optional<std::int64_t> null_count;
  friend bool operator==(const Statistics&, const Statistics&) = default;
};

struct ColumnMetaData {
  PhysicalType type = PhysicalType::int32;
  std::vector<Encoding> encodings;
  std::vector<std::string> path_in_schema;
  Codec codec = Codec::uncompressed;
  std::int64_t num_values = 0;
  // Both include the page headers.
  std::int64_t total_uncompressed_size = 0;
  std::int64_t total_compressed_size = 0;
  std::int64_t data_page_offset = 0;
  std::optional<std::int64_t> dictionary_page_offset;
  std::optional<Statistics> statistics;
  friend bool operator==(const ColumnMetaData&, const ColumnMetaData&) = default;
};

struct ColumnChunk {
  std::optional<std::string> file_path;  // read: the chunk lies in another file
  std::int64_t file_offset = 0;          // deprecated, required: 0
  ColumnMetaData meta_data;
  bool encrypted = false;  // read: crypto metadata present
  friend bool operator==(const ColumnChunk&, const ColumnChunk&) = default;
};

struct RowGroup {
  std::vector<ColumnChunk> columns;
  std::int64_t total_byte_size = 0;
  std::int64_t num_rows = 0;
  std::optional<std::int64_t> file_offset;
  std::optional<std::int64_t> total_compressed_size;
  std::optional<std::int16_t> ordinal;
  friend bool operator==(const RowGroup&, const RowGroup&) = default;
};

struct KeyValue {
  std::string key;
  std::optional<std::string> value;
  friend bool operator==(const KeyValue&, const KeyValue&) = default;
};

struct FileMetaData {
  std::int32_t version = 1;
  std::vector<SchemaElement> schema;  // the root, then one leaf per column
  std::int64_t num_rows = 0;
  std::vector<RowGroup> row_groups;
  std::vector<KeyValue> key_value_metadata;
  std::optional<std::string> created_by;
  // column_orders: this many TypeDefinedOrder entries (one per column, or none).
  std::uint32_t type_defined_orders = 0;
  bool encrypted = false;  // read: an encryption algorithm named
  friend bool operator==(const FileMetaData&, const FileMetaData&) = default;
};

struct DataPageHeader {
  std::int32_t num_values = 0;
  Encoding encoding = Encoding::plain;
  Encoding definition_level_encoding = Encoding::rle;
  Encoding repetition_level_encoding = Encoding::rle;
  friend bool operator==(const DataPageHeader&, const DataPageHeader&) = default;
};

struct DictionaryPageHeader {
  std::int32_t num_values = 0;
  Encoding encoding = Encoding::plain;
  friend bool operator==(const DictionaryPageHeader&, const DictionaryPageHeader&) = default;
};

// Levels first and never compressed; only the values after them are.
struct DataPageHeaderV2 {
  std::int32_t num_values = 0;
  std::int32_t num_nulls = 0;
  std::int32_t num_rows = 0;
  Encoding encoding = Encoding::plain;
  std::int32_t definition_levels_byte_length = 0;
  std::int32_t repetition_levels_byte_length = 0;
  bool is_compressed = true;
  friend bool operator==(const DataPageHeaderV2&, const DataPageHeaderV2&) = default;
};

struct PageHeader {
  PageType type = PageType::data_page;
  std::int32_t uncompressed_page_size = 0;
  std::int32_t compressed_page_size = 0;
  std::optional<std::int32_t> crc;  // of the bytes after the header, as stored
  std::optional<DataPageHeader> data_page_header;
  std::optional<DictionaryPageHeader> dictionary_page_header;
  std::optional<DataPageHeaderV2> data_page_header_v2;
  friend bool operator==(const PageHeader&, const PageHeader&) = default;
};

}  // namespace kestrune::parquet
