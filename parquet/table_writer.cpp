#include "parquet/table_writer.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "parquet/byte_stream_split_encoder.hpp"
#include "parquet/column_statistics.hpp"
#include "parquet/delta_binary_packed_encoder.hpp"
#include "parquet/metadata_writer.hpp"
#include "parquet/plain_encoder.hpp"
#include "parquet/zstd_compressor.hpp"

namespace kestrune::parquet {
namespace {

using Status = std::expected<void, std::string>;

constexpr std::string_view kMagic = "PAR1";

template <class T>
constexpr PhysicalType physical_type_of() {
  if constexpr (std::is_same_v<T, bool>) {
    return PhysicalType::boolean;
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return PhysicalType::int32;
  } else {
    return PhysicalType::double_;
  }
}

bool encoding_suits(const ColumnSpec& spec) {
  switch (spec.encoding) {
    case Encoding::plain:
      return true;
    case Encoding::delta_binary_packed:
      return spec.type == PhysicalType::int32;
    case Encoding::byte_stream_split:
      return spec.type == PhysicalType::double_;
    default:
      return false;
  }
}

Status check_column(const Column& column) {
  const PhysicalType held = std::visit(
      []<class T>(const ValueSource<T>&) { return physical_type_of<T>(); }, column.values);
  if (held != column.spec.type) {
    return std::unexpected("column " + column.spec.name + ": values of another type");
  }
  if (!std::visit([](const auto& source) { return static_cast<bool>(source); }, column.values)) {
    return std::unexpected("column " + column.spec.name + ": no values");
  }
  if (!encoding_suits(column.spec)) {
    return std::unexpected("column " + column.spec.name + ": encoding " +
                           std::to_string(static_cast<int>(column.spec.encoding)) +
                           " does not suit its type");
  }
  return {};
}

void encode(std::string& out, Encoding /*only plain*/, std::span<const bool> values) {
  append_plain(out, values);
}

void encode(std::string& out, Encoding encoding, std::span<const std::int32_t> values) {
  if (encoding == Encoding::delta_binary_packed) {
    append_delta_binary_packed(out, values);
  } else {
    append_plain(out, values);
  }
}

void encode(std::string& out, Encoding encoding, std::span<const double> values) {
  if (encoding == Encoding::byte_stream_split) {
    append_byte_stream_split(out, values);
  } else {
    append_plain(out, values);
  }
}

class FileWriter {
 public:
  FileWriter(const Table& table, const ByteSink& sink, const TableOptions& options)
      : table_(table), sink_(sink), options_(options) {}

  Status write() {
    if (table_.columns.empty()) return std::unexpected("a table needs a column");
    for (const Column& column : table_.columns) {
      if (auto checked = check_column(column); !checked) return checked;
    }
    if (options_.row_group_rows == 0 || options_.page_values == 0) {
      return std::unexpected("row groups and pages need at least one row");
    }
    if (auto written = emit(kMagic); !written) return written;
    for (std::uint64_t first = 0; first < table_.rows; first += options_.row_group_rows) {
      const std::uint64_t rows = std::min(options_.row_group_rows, table_.rows - first);
      if (auto written = write_row_group(first, rows); !written) return written;
    }
    return write_footer();
  }

 private:
  Status emit(std::string_view bytes) {
    offset_ += static_cast<std::int64_t>(bytes.size());
    return sink_(bytes);
  }

  Status write_row_group(std::uint64_t first, std::uint64_t rows) {
    RowGroup group;
    group.num_rows = static_cast<std::int64_t>(rows);
    group.file_offset = offset_;
    std::int64_t compressed = 0;
    for (const Column& column : table_.columns) {
      auto chunk = std::visit(
          [&]<class T>(const ValueSource<T>& source) {
            return write_chunk<T>(column.spec, source, first, rows);
          },
          column.values);
      if (!chunk) return std::unexpected(std::move(chunk.error()));
      group.total_byte_size += chunk->meta_data.total_uncompressed_size;
      compressed += chunk->meta_data.total_compressed_size;
      group.columns.push_back(std::move(*chunk));
    }
    group.total_compressed_size = compressed;
    const std::size_t ordinal = meta_.row_groups.size();
    if (ordinal <= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
      group.ordinal = static_cast<std::int16_t>(ordinal);
    }
    meta_.row_groups.push_back(std::move(group));
    return {};
  }

  template <class T>
  std::expected<ColumnChunk, std::string> write_chunk(const ColumnSpec& spec,
                                                      const ValueSource<T>& source,
                                                      std::uint64_t first, std::uint64_t rows) {
    ColumnChunk chunk;
    ColumnMetaData& m = chunk.meta_data;
    m.type = spec.type;
    m.encodings = {spec.encoding};
    m.path_in_schema = {spec.name};
    m.codec = Codec::zstd;
    m.num_values = static_cast<std::int64_t>(rows);
    m.data_page_offset = offset_;
    ColumnStatistics<T> statistics;
    const auto page_capacity = std::min<std::uint64_t>(options_.page_values, rows);
    // bool has no span over std::vector<bool>; a plain array serves every type.
    const auto values = std::make_unique_for_overwrite<T[]>(page_capacity);
    for (std::uint64_t done = 0; done < rows;) {
      const std::uint64_t count = std::min<std::uint64_t>(page_capacity, rows - done);
      const std::span<T> page(values.get(), count);
      source(first + done, page);
      statistics.add(page);
      encoded_.clear();
      encode(encoded_, spec.encoding, std::span<const T>(page));
      if (auto page_written = write_page(m, count); !page_written)
        return std::unexpected(page_written.error());
      done += count;
    }
    m.statistics = statistics.statistics();
    return chunk;
  }

  Status write_page(ColumnMetaData& m, std::uint64_t count) {
    compressed_.clear();
    if (auto packed = append_zstd_frame(compressed_, encoded_, options_.zstd_level); !packed) {
      return packed;
    }
    PageHeader header;
    header.uncompressed_page_size = static_cast<std::int32_t>(encoded_.size());
    header.compressed_page_size = static_cast<std::int32_t>(compressed_.size());
    header.data_page_header = DataPageHeader{static_cast<std::int32_t>(count), m.encodings[0]};
    page_.clear();
    append_page_header(page_, header);
    const auto header_size = static_cast<std::int64_t>(page_.size());
    m.total_uncompressed_size += header_size + header.uncompressed_page_size;
    m.total_compressed_size += header_size + header.compressed_page_size;
    page_ += compressed_;
    return emit(page_);
  }

  Status write_footer() {
    meta_.version = 1;
    meta_.num_rows = static_cast<std::int64_t>(table_.rows);
    SchemaElement root;
    root.name = "schema";
    root.num_children = static_cast<std::int32_t>(table_.columns.size());
    meta_.schema.push_back(root);
    for (const Column& column : table_.columns) {
      SchemaElement leaf;
      leaf.type = column.spec.type;
      leaf.repetition_type = Repetition::required;
      leaf.name = column.spec.name;
      leaf.converted_type = column.spec.converted_type;
      leaf.integer = column.spec.integer;
      meta_.schema.push_back(std::move(leaf));
    }
    meta_.key_value_metadata = table_.key_value_metadata;
    if (!table_.created_by.empty()) meta_.created_by = table_.created_by;
    meta_.type_defined_orders = static_cast<std::uint32_t>(table_.columns.size());

    std::string footer;
    append_file_metadata(footer, meta_);
    const auto length = static_cast<std::uint32_t>(footer.size());
    for (int shift = 0; shift < 32; shift += 8) footer += static_cast<char>(length >> shift);
    footer += kMagic;
    return emit(footer);
  }

  const Table& table_;
  const ByteSink& sink_;
  const TableOptions& options_;
  std::int64_t offset_ = 0;
  FileMetaData meta_;
  // Reused from page to page.
  std::string encoded_;
  std::string compressed_;
  std::string page_;
};

}  // namespace

std::expected<void, std::string> write_table(const Table& table, const ByteSink& sink,
                                             const TableOptions& options) {
  return FileWriter(table, sink, options).write();
}

}  // namespace kestrune::parquet
