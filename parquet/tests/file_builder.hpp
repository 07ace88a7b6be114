/*
 * Header-only helpers that assemble Parquet test files in memory. Page builders take raw bodies
 * made by the encoding helpers (little-endian PLAIN values, packed booleans, length-prefixed or
 * repeated bit runs), compress them per codec, and fill a PageHeader whose sizes match. TestColumn
 * ties those pages to a schema leaf and a codec. build_file writes the magic and each column's
 * page headers and bodies in order, records offsets, sizes and distinct encodings per chunk, then
 * appends the Thrift footer, its 4-byte little-endian length and the closing magic.
 */
#pragma once
// Builds small Parquet files page by page, so that tests can make what no writer of ours
// writes: v2 data pages, RLE booleans, dictionaries, optional columns, damaged sizes.

#include <snappy.h>
#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "parquet/file_metadata.hpp"
#include "parquet/metadata_writer.hpp"
#include "parquet/tests/bit_packing.hpp"

namespace kestrune::parquet::testing {

struct TestPage {
  PageHeader header;
  std::string body;  // as stored: compressed when the codec says so
};

struct TestColumn {
  SchemaElement element;
  Codec codec = Codec::uncompressed;
  std::vector<TestPage> pages;
  bool dictionary = false;  // the first page is a dictionary page
};

// Any codec other than zstd or snappy returns the bytes unchanged.
inline std::string compress(Codec codec, const std::string& raw) {
  if (codec == Codec::zstd) {
    std::string out(ZSTD_compressBound(raw.size()), '\0');
    // The buffer is shrunk to the frame length that ZSTD_compress reports.
    out.resize(ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 3));
    return out;
  }
  if (codec == Codec::snappy) {
    std::string out;
    snappy::Compress(raw.data(), raw.size(), &out);
    return out;
  }
  return raw;
}

// Each int32 becomes the four little-endian bytes of its two's-complement bits.
inline std::string plain_int32(const std::vector<std::int32_t>& values) {
  std::string out;
  for (std::int32_t v : values) {
    for (int b = 0; b < 4; ++b)
      out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF);
  }
  return out;
}

inline std::string plain_double(const std::vector<double>& values) {
  std::string out;
  for (double v : values) {
    // bit_cast keeps the IEEE bits, so -0.0 is written with its sign bit set.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int b = 0; b < 8; ++b) out += static_cast<char>((bits >> (8 * b)) & 0xFF);
  }
  return out;
}

inline std::string plain_booleans(const std::vector<bool>& values) {
  // Each bool becomes a 0 or 1 value, packed at width 1.
  std::vector<std::uint64_t> bits(values.begin(), values.end());
  const auto packed = pack_bits(bits, 1);
  return std::string(packed.begin(), packed.end());
}

inline std::string length_prefixed(const std::string& runs) {
  std::string out;
  const auto n = static_cast<std::uint32_t>(runs.size());
  // The length goes in front of the runs as 4 little-endian bytes.
  for (int b = 0; b < 4; ++b) out += static_cast<char>((n >> (8 * b)) & 0xFF);
  return out + runs;
}

// Hybrid runs of one-bit values: a single repeated run.
inline std::string repeated_bits(std::uint64_t count, bool value) {
  std::vector<std::uint8_t> out;
  // Header bit 0 clear marks a repeated run, and the count sits above it; one byte then holds the
  // one-bit value.
  append_uleb128(out, count << 1);
  out.push_back(value ? 1 : 0);
  return std::string(out.begin(), out.end());
}

// A v1 data page of `values` values: body as given (levels included), compressed per codec.
inline TestPage data_page(Codec codec, std::int32_t values, Encoding encoding,
                          const std::string& raw) {
  TestPage page;
  page.body = compress(codec, raw);
  page.header.type = PageType::data_page;
  // Both sizes come from the bytes actually produced, so a test that wants a damaged size has to
  // edit the header afterwards.
  page.header.uncompressed_page_size = static_cast<std::int32_t>(raw.size());
  page.header.compressed_page_size = static_cast<std::int32_t>(page.body.size());
  // Definition and repetition levels are both declared as RLE.
  page.header.data_page_header = DataPageHeader{values, encoding, Encoding::rle, Encoding::rle};
  return page;
}

inline TestPage dictionary_page(Codec codec, std::int32_t entries, const std::string& raw) {
  TestPage page;
  page.body = compress(codec, raw);
  page.header.type = PageType::dictionary_page;
  page.header.uncompressed_page_size = static_cast<std::int32_t>(raw.size());
  page.header.compressed_page_size = static_cast<std::int32_t>(page.body.size());
  page.header.dictionary_page_header = DictionaryPageHeader{entries, Encoding::plain};
  return page;
}

// A v2 data page: levels stay uncompressed in front, the values compressed per codec.
inline TestPage data_page_v2(Codec codec, std::int32_t values, Encoding encoding,
                             const std::string& levels, const std::string& raw_values) {
  TestPage page;
  // Only the values pass through the codec; the levels are put in front raw.
  page.body = levels + compress(codec, raw_values);
  page.header.type = PageType::data_page_v2;
  // The uncompressed size counts levels plus raw values, and the compressed size counts levels
  // plus compressed values.
  page.header.uncompressed_page_size = static_cast<std::int32_t>(levels.size() + raw_values.size());
  page.header.compressed_page_size = static_cast<std::int32_t>(page.body.size());
  DataPageHeaderV2 v2;
  v2.num_values = values;
  v2.num_rows = values;
  v2.encoding = encoding;
  // Only the definition level length is set on the v2 header.
  v2.definition_levels_byte_length = static_cast<std::int32_t>(levels.size());
  page.header.data_page_header_v2 = v2;
  return page;
}

inline SchemaElement leaf(std::string name, PhysicalType type,
                          Repetition repetition = Repetition::required) {
  SchemaElement e;
  e.type = type;
  e.repetition_type = repetition;
  e.name = std::move(name);
  return e;
}

// The encodings of a chunk's pages, each once, as writers list them.
inline void list_encoding(ColumnMetaData& meta, const PageHeader& header) {
  // A page with none of the three headers counts as PLAIN.
  Encoding encoding = Encoding::plain;
  if (header.data_page_header) encoding = header.data_page_header->encoding;
  if (header.data_page_header_v2) encoding = header.data_page_header_v2->encoding;
  if (header.dictionary_page_header) encoding = header.dictionary_page_header->encoding;
  // Encodings keep the order in which they are first seen, and duplicates are skipped.
  if (std::find(meta.encodings.begin(), meta.encodings.end(), encoding) == meta.encodings.end()) {
    meta.encodings.push_back(encoding);
  }
}

// "PAR1", the columns' chunks of one row group of `rows` rows (none when rows is negative),
// the footer with the given entries, its length and "PAR1".
inline std::string build_file(const std::vector<TestColumn>& columns, std::int64_t rows,
                              std::vector<KeyValue> entries = {}) {
  std::string file = "PAR1";
  FileMetaData meta;
  SchemaElement root;
  root.name = "schema";
  root.num_children = static_cast<std::int32_t>(columns.size());
  meta.schema.push_back(root);
  RowGroup group;
  group.num_rows = rows;
  for (const TestColumn& c : columns) {
    meta.schema.push_back(c.element);
    ColumnChunk chunk;
    ColumnMetaData& m = chunk.meta_data;
    m.type = *c.element.type;
    m.path_in_schema = {c.element.name};
    m.codec = c.codec;
    // Every chunk claims rows values, whatever its pages actually hold.
    m.num_values = rows;
    const auto start = static_cast<std::int64_t>(file.size());
    for (std::size_t p = 0; p < c.pages.size(); ++p) {
      // The data page offset is the first page after the dictionary page, or the first page when
      // the column has no dictionary.
      if (p == (c.dictionary ? 1u : 0u))
        m.data_page_offset = static_cast<std::int64_t>(file.size());
      append_page_header(file, c.pages[p].header);
      file += c.pages[p].body;
      list_encoding(m, c.pages[p].header);
    }
    if (c.dictionary) m.dictionary_page_offset = start;
    // A chunk with no pages still points its data offset at the place where its pages would start.
    if (c.pages.empty()) m.data_page_offset = start;
    m.total_compressed_size = static_cast<std::int64_t>(file.size()) - start;
    // The uncompressed total is recorded equal to the bytes on file.
    m.total_uncompressed_size = m.total_compressed_size;
    group.columns.push_back(chunk);
  }
  // With negative rows the footer gets no row group and num_rows is not set, yet the chunks' pages
  // stay in the file.
  if (rows >= 0) {
    meta.num_rows = rows;
    meta.row_groups.push_back(group);
  }
  meta.key_value_metadata = std::move(entries);
  std::string footer;
  append_file_metadata(footer, meta);
  file += footer;
  const auto length = static_cast<std::uint32_t>(footer.size());
  // The footer length is written as 4 little-endian bytes, just before the closing magic.
  for (int b = 0; b < 4; ++b) file += static_cast<char>((length >> (8 * b)) & 0xFF);
  return file + "PAR1";
}

}  // namespace kestrune::parquet::testing
