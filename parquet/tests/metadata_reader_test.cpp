/*
 * Tests the reader of the Thrift footer and page headers, both against the metadata writer and
 * against hand-built Thrift bytes. sample() builds a FileMetaData with an annotated 16-bit
 * unsigned column, an optional double column, two equal row groups and key-value entries with and
 * without a value. A write followed by a read must give back an equal value. The other tests drive
 * ThriftWriter directly to add unknown fields and foreign logical types, or to drop required
 * fields and mistype a list, checking each exact error.
 */
#include "parquet/metadata_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "parquet/metadata_writer.hpp"
#include "parquet/thrift_writer.hpp"

namespace kestrune::parquet {
namespace {

FileMetaData sample() {
  FileMetaData m;
  SchemaElement root;
  root.name = "schema";
  root.num_children = 2;
  SchemaElement minute;
  minute.type = PhysicalType::int32;
  minute.repetition_type = Repetition::required;
  minute.name = "minute_et";
  // Both the converted type and the INTEGER annotation are set, so both must survive the round
  // trip.
  minute.converted_type = ConvertedType::uint_16;
  minute.integer = IntegerAnnotation{16, false};
  SchemaElement spot;
  spot.type = PhysicalType::double_;
  spot.repetition_type = Repetition::optional;
  spot.name = "spot";
  m.schema = {root, minute, spot};
  m.num_rows = 3;
  RowGroup g;
  g.num_rows = 3;
  g.total_byte_size = 100;
  for (const char* name : {"minute_et", "spot"}) {
    ColumnChunk c;
    c.meta_data.type = name[0] == 'm' ? PhysicalType::int32 : PhysicalType::double_;
    c.meta_data.encodings = {Encoding::plain, Encoding::rle};
    c.meta_data.path_in_schema = {name};
    c.meta_data.codec = Codec::zstd;
    c.meta_data.num_values = 3;
    c.meta_data.total_compressed_size = 40;
    c.meta_data.total_uncompressed_size = 40;
    c.meta_data.data_page_offset = 4;
    c.meta_data.dictionary_page_offset = 44;
    g.columns.push_back(c);
  }
  m.row_groups = {g, g};
  // The second entry has no value, so the round trip checks that a missing value comes back as
  // nullopt.
  m.key_value_metadata = {{"kestrune.day", "{}"}, {"empty", std::nullopt}};
  m.created_by = "kestrune version 1.0.6";
  return m;
}

TEST(MetadataReader, ReadsWhatTheWriterWrites) {
  std::string bytes;
  append_file_metadata(bytes, sample());
  const auto read = read_file_metadata(bytes);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, sample());

  PageHeader header;
  header.type = PageType::data_page_v2;
  header.uncompressed_page_size = 100;
  header.compressed_page_size = 60;
  header.data_page_header_v2 = DataPageHeaderV2{5, 0, 5, Encoding::rle, 2, 0, false};
  std::string page;
  append_page_header(page, header);
  // The length is taken before the body is appended, so the reader must stop at the end of the
  // header and report only that length.
  const auto length = page.size();
  page += "body";
  const auto read_page = read_page_header(page);
  ASSERT_TRUE(read_page) << read_page.error();
  EXPECT_EQ(read_page->header, header);
  EXPECT_EQ(read_page->length, length);
}

// Footers from other writers: unknown fields, a logical type other than INTEGER.
TEST(MetadataReader, SkipsWhatItDoesNotUse) {
  std::string bytes;
  ThriftWriter w(bytes);
  w.begin_struct();
  w.field_i32(1, 2);
  // Field 2 holds the schema list with two elements: a root carrying num_children of 1, and the
  // leaf it counts.
  w.field_list(2, ThriftType::struct_, 2);
  w.begin_struct();
  w.field_binary(4, "duckdb_schema");
  w.field_i32(5, 1);
  w.end_struct();
  w.begin_struct();
  w.field_i32(1, 6);
  w.field_binary(4, "note");
  w.field_struct(10);  // LogicalType
  w.field_struct(1);   // STRING
  w.end_struct();
  w.end_struct();
  w.field_i32(9, 7);  // field_id, unused
  w.end_struct();
  w.field_i64(3, 0);
  w.field_list(4, ThriftType::struct_, 0);
  w.field_binary(6, "DuckDB");
  w.field_double(40, 1.5);  // a field of a later version
  w.end_struct();
  const auto read = read_file_metadata(bytes);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->schema.size(), 2u);
  EXPECT_EQ(read->schema[1].name, "note");
  // A logical type other than INTEGER only sets the flag and leaves integer empty.
  EXPECT_TRUE(read->schema[1].other_logical_type);
  EXPECT_FALSE(read->schema[1].integer);
  EXPECT_FALSE(read->schema[0].other_logical_type);
}

TEST(MetadataReader, RequiredMembersAndBrokenBytes) {
  std::string no_schema;
  {
    ThriftWriter w(no_schema);
    w.begin_struct();
    w.field_i32(1, 1);
    w.field_i64(3, 0);
    w.field_list(4, ThriftType::struct_, 0);
    w.end_struct();
  }
  std::string full;
  append_file_metadata(full, sample());
  const struct {
    std::string name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"FileMetaData without its schema", no_schema, "FileMetaData lacks its required field 2"},
      {"a schema element without a name",
       [] {
         std::string b;
         ThriftWriter w(b);
         w.begin_struct();
         w.field_i32(1, 1);
         w.field_list(2, ThriftType::struct_, 1);
         w.begin_struct();
         w.field_i32(5, 0);
         w.end_struct();
         w.field_i64(3, 0);
         w.field_list(4, ThriftType::struct_, 0);
         w.end_struct();
         return b;
       }(),
       "SchemaElement lacks its required field 4"},
      {"a schema list of numbers",
       [] {
         std::string b;
         ThriftWriter w(b);
         w.begin_struct();
         w.field_list(2, ThriftType::i32, 1);
         w.element_i32(1);
         w.end_struct();
         return b;
       }(),
       "thrift: field 2 has type 5, expected 12"},
      {"cut short", full.substr(0, full.size() / 2), "thrift: truncated"},
      {"empty", "", "thrift: truncated"},
  };
  for (const auto& c : cases) {
    const auto read = read_file_metadata(c.bytes);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace kestrune::parquet
