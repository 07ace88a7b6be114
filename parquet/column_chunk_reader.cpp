#include "parquet/column_chunk_reader.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "parquet/byte_stream_split_decoder.hpp"
#include "parquet/delta_binary_packed_decoder.hpp"
#include "parquet/dictionary_decoder.hpp"
#include "parquet/error_text.hpp"
#include "parquet/metadata_reader.hpp"
#include "parquet/plain_decoder.hpp"
#include "parquet/rle_hybrid_decoder.hpp"
#include "parquet/snappy_decompressor.hpp"

namespace kestrune::parquet {
namespace {

// A page holds at most this much once decompressed: a million doubles and their levels fit
// many times over, and a damaged size cannot make the reader allocate more.
constexpr std::int64_t kMaxPageBytes = std::int64_t{1} << 28;

std::string_view codec_name(Codec codec) {
  switch (codec) {
    case Codec::uncompressed:
      return "UNCOMPRESSED";
    case Codec::snappy:
      return "SNAPPY";
    case Codec::gzip:
      return "GZIP";
    case Codec::lzo:
      return "LZO";
    case Codec::brotli:
      return "BROTLI";
    case Codec::lz4:
      return "LZ4";
    case Codec::zstd:
      return "ZSTD";
    case Codec::lz4_raw:
      return "LZ4_RAW";
  }
  return "unknown";
}

std::string_view encoding_name(Encoding encoding) {
  switch (encoding) {
    case Encoding::plain:
      return "PLAIN";
    case Encoding::plain_dictionary:
      return "PLAIN_DICTIONARY";
    case Encoding::rle:
      return "RLE";
    case Encoding::bit_packed:
      return "BIT_PACKED";
    case Encoding::delta_binary_packed:
      return "DELTA_BINARY_PACKED";
    case Encoding::delta_length_byte_array:
      return "DELTA_LENGTH_BYTE_ARRAY";
    case Encoding::delta_byte_array:
      return "DELTA_BYTE_ARRAY";
    case Encoding::rle_dictionary:
      return "RLE_DICTIONARY";
    case Encoding::byte_stream_split:
      return "BYTE_STREAM_SPLIT";
  }
  return "unknown";
}

std::string_view type_name(PhysicalType type) {
  switch (type) {
    case PhysicalType::boolean:
      return "BOOLEAN";
    case PhysicalType::int32:
      return "INT32";
    case PhysicalType::double_:
      return "DOUBLE";
    default:
      return "other";
  }
}

std::uint32_t load_u32(std::span<const std::uint8_t> bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <typename T>
std::span<std::uint8_t> as_bytes(std::span<T> values) {
  return {reinterpret_cast<std::uint8_t*>(values.data()), values.size_bytes()};
}

}  // namespace

// One chunk being read: what it is, where its values go, how far the pages got.
struct ColumnChunkReader::Chunk {
  const LeafColumn& column;
  const ColumnMetaData& meta;
  ChunkValues out;
  std::size_t rows = 0;
  std::size_t done = 0;
  bool has_dictionary = false;

  ReadError error(std::string_view what) const {
    return ReadError::format(error_text("column ", column.element->name, ": ", what));
  }
  std::unexpected<ReadError> fail(std::string_view what) const {
    return std::unexpected(error(what));
  }
};

std::expected<std::size_t, ReadError> group_rows(const Footer& footer, std::size_t group) {
  const std::int64_t rows = footer.metadata.row_groups.at(group).num_rows;
  if (rows < 0 || rows > kMaxGroupRows) {
    return std::unexpected(ReadError::format(error_text("row group of ", rows, " rows")));
  }
  return static_cast<std::size_t>(rows);
}

std::expected<void, ReadError> ColumnChunkReader::read(const ByteSource& source,
                                                       const Footer& footer, std::size_t group,
                                                       const LeafColumn& column, ChunkValues out) {
  const RowGroup& row_group = footer.metadata.row_groups.at(group);
  const std::string& name = column.element->name;
  const auto refuse = [&](std::string_view what) {
    return std::unexpected(ReadError::format(error_text("column ", name, ": ", what)));
  };
  if (column.index >= row_group.columns.size()) {
    return std::unexpected(ReadError::format(
        error_text("row group of ", row_group.columns.size(), " columns for a schema of more")));
  }
  const ColumnChunk& chunk = row_group.columns[column.index];
  if (chunk.encrypted || footer.metadata.encrypted) return refuse("encryption is not supported");
  if (chunk.file_path) return refuse("column data in another file is not supported");
  const ColumnMetaData& meta = chunk.meta_data;
  if (meta.type != column.element->type) return refuse("chunk type differs from the schema");
  if (meta.codec != Codec::uncompressed && meta.codec != Codec::snappy &&
      meta.codec != Codec::zstd) {
    return refuse(error_text("compression ", codec_name(meta.codec), " is not supported"));
  }
  const PhysicalType wanted =
      std::holds_alternative<std::span<std::int32_t>>(out) ? PhysicalType::int32
      : std::holds_alternative<std::span<double>>(out)     ? PhysicalType::double_
                                                           : PhysicalType::boolean;
  if (column.element->type != wanted) throw std::logic_error("values of another type wanted");
  const std::size_t rows = std::visit([](auto s) { return s.size(); }, out);
  if (meta.num_values != static_cast<std::int64_t>(rows)) {
    return refuse(
        error_text("chunk of ", meta.num_values, " values in a group of ", rows, " rows"));
  }

  const std::int64_t start =
      meta.dictionary_page_offset && *meta.dictionary_page_offset < meta.data_page_offset
          ? *meta.dictionary_page_offset
          : meta.data_page_offset;
  const std::int64_t end = static_cast<std::int64_t>(footer.data_end);
  if (start < 4 || start > end || meta.total_compressed_size < 0 ||
      meta.total_compressed_size > end - start) {
    return refuse(error_text("chunk of ", meta.total_compressed_size, " bytes at ", start,
                             " lies outside the file's data"));
  }
  chunk_.resize(static_cast<std::size_t>(meta.total_compressed_size));
  if (auto read = source.read(static_cast<std::uint64_t>(start), chunk_); !read) {
    return std::unexpected(ReadError::io(read.error()));
  }

  Chunk state{column, meta, out, rows};
  std::size_t pos = 0;
  while (state.done < rows) {
    if (pos >= chunk_.size()) {
      return refuse(error_text("pages end after ", state.done, " of ", rows, " values"));
    }
    auto header = read_page_header(as_chars(std::span(chunk_).subspan(pos)));
    if (!header) return refuse("page header: " + header.error());
    pos += header->length;
    const PageHeader& h = header->header;
    if (h.compressed_page_size < 0 || h.uncompressed_page_size < 0 ||
        h.uncompressed_page_size > kMaxPageBytes ||
        static_cast<std::size_t>(h.compressed_page_size) > chunk_.size() - pos) {
      return refuse(error_text("page of ", h.compressed_page_size, " bytes (",
                               h.uncompressed_page_size, " decompressed) does not fit its chunk"));
    }
    const auto body = std::span<const std::uint8_t>(chunk_).subspan(
        pos, static_cast<std::size_t>(h.compressed_page_size));
    pos += body.size();
    if (auto page = read_page(state, h, body); !page) return page;
  }
  return {};
}

std::expected<void, ReadError> ColumnChunkReader::read_page(Chunk& chunk, const PageHeader& header,
                                                            std::span<const std::uint8_t> body) {
  switch (header.type) {
    case PageType::dictionary_page:
      return read_dictionary(chunk, header, body);
    case PageType::data_page:
      return read_data_page(chunk, header, body);
    case PageType::data_page_v2:
      return read_data_page_v2(chunk, header, body);
    default:
      return {};  // index pages and page types of later versions carry no values
  }
}

std::expected<std::span<const std::uint8_t>, ReadError> ColumnChunkReader::decompress(
    Chunk& chunk, std::span<const std::uint8_t> in, std::size_t size) {
  if (chunk.meta.codec == Codec::uncompressed) {
    if (in.size() != size) {
      return chunk.fail(error_text("uncompressed page of ", in.size(), " bytes claims ", size));
    }
    return in;
  }
  page_.resize(size);
  auto done =
      chunk.meta.codec == Codec::zstd ? zstd_.decompress(in, page_) : snappy_decompress(in, page_);
  if (!done) return chunk.fail(done.error());
  return std::span<const std::uint8_t>(page_);
}

std::expected<void, ReadError> ColumnChunkReader::read_dictionary(
    Chunk& chunk, const PageHeader& header, std::span<const std::uint8_t> body) {
  if (!header.dictionary_page_header) return chunk.fail("dictionary page without its header");
  if (chunk.has_dictionary || chunk.done > 0) return chunk.fail("dictionary page after values");
  const DictionaryPageHeader& h = *header.dictionary_page_header;
  if (h.encoding != Encoding::plain && h.encoding != Encoding::plain_dictionary) {
    return chunk.fail(error_text("dictionary encoded as ", encoding_name(h.encoding)));
  }
  // No dictionary needs more entries than its chunk has values.
  if (h.num_values < 0 || static_cast<std::size_t>(h.num_values) > chunk.rows) {
    return chunk.fail(
        error_text("dictionary of ", h.num_values, " entries for ", chunk.rows, " values"));
  }
  auto bytes = decompress(chunk, body, static_cast<std::size_t>(header.uncompressed_page_size));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const auto n = static_cast<std::size_t>(h.num_values);
  std::expected<std::size_t, std::string> decoded;
  if (std::holds_alternative<std::span<std::int32_t>>(chunk.out)) {
    int_dictionary_.resize(n);
    decoded = decode_plain(*bytes, std::span(int_dictionary_));
  } else if (std::holds_alternative<std::span<double>>(chunk.out)) {
    double_dictionary_.resize(n);
    decoded = decode_plain(*bytes, std::span(double_dictionary_));
  } else {
    boolean_dictionary_.resize(n);
    decoded = decode_plain_booleans(*bytes, boolean_dictionary_);
  }
  if (!decoded) return chunk.fail(decoded.error());
  chunk.has_dictionary = true;
  return {};
}

std::expected<void, ReadError> ColumnChunkReader::read_data_page(
    Chunk& chunk, const PageHeader& header, std::span<const std::uint8_t> body) {
  if (!header.data_page_header) return chunk.fail("data page without its header");
  const DataPageHeader& h = *header.data_page_header;
  if (h.num_values < 0 || static_cast<std::size_t>(h.num_values) > chunk.rows - chunk.done) {
    return chunk.fail(error_text("pages hold more values than the chunk's ", chunk.rows));
  }
  const auto n = static_cast<std::size_t>(h.num_values);
  const auto size = static_cast<std::size_t>(header.uncompressed_page_size);

  // PLAIN numbers of a required column are the page itself: decompress straight into place.
  if (!chunk.column.optional && h.encoding == Encoding::plain &&
      !std::holds_alternative<std::span<std::uint8_t>>(chunk.out)) {
    const auto target =
        std::visit([&](auto s) { return as_bytes(s.subspan(chunk.done, n)); }, chunk.out);
    if (size != target.size()) {
      return chunk.fail(error_text("page of ", n, " PLAIN values holds ", size, " bytes"));
    }
    if (chunk.meta.codec == Codec::uncompressed) {
      if (body.size() != size) {
        return chunk.fail(error_text("uncompressed page of ", body.size(), " bytes claims ", size));
      }
      if (size != 0) std::memcpy(target.data(), body.data(), size);
    } else {
      auto done = chunk.meta.codec == Codec::zstd ? zstd_.decompress(body, target)
                                                  : snappy_decompress(body, target);
      if (!done) return chunk.fail(done.error());
    }
    chunk.done += n;
    return {};
  }

  auto bytes = decompress(chunk, body, size);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::span<const std::uint8_t> values = *bytes;
  if (chunk.column.optional) {
    if (h.definition_level_encoding != Encoding::rle) {
      return chunk.fail(error_text("definition levels encoded as ",
                                   encoding_name(h.definition_level_encoding),
                                   " are not supported"));
    }
    if (values.size() < 4 || load_u32(values) > values.size() - 4) {
      return chunk.fail("definition levels run past their page");
    }
    const std::size_t length = load_u32(values);
    if (auto levels = check_levels(chunk, values.subspan(4, length), n); !levels) return levels;
    values = values.subspan(4 + length);
  }
  return decode_values(chunk, h.encoding, values, n);
}

std::expected<void, ReadError> ColumnChunkReader::read_data_page_v2(
    Chunk& chunk, const PageHeader& header, std::span<const std::uint8_t> body) {
  if (!header.data_page_header_v2) return chunk.fail("data page without its header");
  const DataPageHeaderV2& h = *header.data_page_header_v2;
  if (h.num_values < 0 || static_cast<std::size_t>(h.num_values) > chunk.rows - chunk.done ||
      h.num_rows != h.num_values) {
    return chunk.fail(error_text("page of ", h.num_values, " values in ", h.num_rows,
                                 " rows does not fit the chunk's ", chunk.rows));
  }
  if (h.num_nulls != 0) return chunk.fail("null values are not supported");
  if (h.repetition_levels_byte_length != 0) return chunk.fail("repetition levels in a flat column");
  const std::int64_t levels = h.definition_levels_byte_length;
  if (levels < 0 || levels > header.compressed_page_size ||
      levels > header.uncompressed_page_size || (levels != 0 && !chunk.column.optional)) {
    return chunk.fail(error_text("definition levels of ", levels, " bytes do not fit the page"));
  }
  const auto n = static_cast<std::size_t>(h.num_values);
  const auto level_bytes = static_cast<std::size_t>(levels);
  if (chunk.column.optional) {
    if (auto checked = check_levels(chunk, body.first(level_bytes), n); !checked) return checked;
  }
  const auto values_size = static_cast<std::size_t>(header.uncompressed_page_size) - level_bytes;
  const auto compressed = body.subspan(level_bytes);
  std::span<const std::uint8_t> values = compressed;
  if (h.is_compressed && chunk.meta.codec != Codec::uncompressed) {
    auto bytes = decompress(chunk, compressed, values_size);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    values = *bytes;
  } else if (compressed.size() != values_size) {
    return chunk.fail(
        error_text("uncompressed page of ", compressed.size(), " bytes claims ", values_size));
  }
  return decode_values(chunk, h.encoding, values, n);
}

// Definition levels of a flat optional column are one bit each: 1 for a value, 0 for a null.
std::expected<void, ReadError> ColumnChunkReader::check_levels(Chunk& chunk,
                                                               std::span<const std::uint8_t> runs,
                                                               std::size_t count) {
  levels_.resize(count);
  if (auto decoded = decode_rle_hybrid_bits(runs, levels_); !decoded) {
    return chunk.fail("definition levels: " + decoded.error());
  }
  if (std::memchr(levels_.data(), 0, levels_.size()) != nullptr)
    return chunk.fail("null values are not supported");
  return {};
}

std::expected<void, ReadError> ColumnChunkReader::decode_values(
    Chunk& chunk, Encoding encoding, std::span<const std::uint8_t> values, std::size_t count) {
  const auto unsupported = [&] {
    return chunk.fail(error_text(
        "encoding ", encoding_name(encoding), " of ",
        type_name(chunk.column.element->type.value_or(PhysicalType::int32)), " is not supported"));
  };
  std::expected<void, std::string> decoded;
  const auto keep = [&](auto result) {
    if (!result) decoded = std::unexpected(std::move(result.error()));
  };
  const bool dictionary =
      encoding == Encoding::plain_dictionary || encoding == Encoding::rle_dictionary;
  if (dictionary && !chunk.has_dictionary) return chunk.fail("dictionary page missing");

  if (auto* ints = std::get_if<std::span<std::int32_t>>(&chunk.out)) {
    const auto out = ints->subspan(chunk.done, count);
    if (encoding == Encoding::plain) {
      keep(decode_plain(values, out));
    } else if (dictionary) {
      keep(
          decode_dictionary(values, std::span<const std::int32_t>(int_dictionary_), indices_, out));
    } else if (encoding == Encoding::delta_binary_packed) {
      keep(decode_delta_binary_packed(values, out));
    } else if (encoding == Encoding::byte_stream_split) {
      keep(decode_byte_stream_split(values, out));
    } else {
      return unsupported();
    }
  } else if (auto* doubles = std::get_if<std::span<double>>(&chunk.out)) {
    const auto out = doubles->subspan(chunk.done, count);
    if (encoding == Encoding::plain) {
      keep(decode_plain(values, out));
    } else if (dictionary) {
      keep(decode_dictionary(values, std::span<const double>(double_dictionary_), indices_, out));
    } else if (encoding == Encoding::byte_stream_split) {
      keep(decode_byte_stream_split(values, out));
    } else {
      return unsupported();
    }
  } else {
    const auto out = std::get<std::span<std::uint8_t>>(chunk.out).subspan(chunk.done, count);
    if (encoding == Encoding::plain) {
      keep(decode_plain_booleans(values, out));
    } else if (dictionary) {
      keep(decode_dictionary(values, std::span<const std::uint8_t>(boolean_dictionary_), indices_,
                             out));
    } else if (encoding == Encoding::rle) {
      // RLE booleans carry a four-byte length in both page versions.
      if (values.size() < 4 || load_u32(values) > values.size() - 4) {
        return chunk.fail("RLE booleans run past their page");
      }
      keep(decode_rle_hybrid_bits(values.subspan(4, load_u32(values)), out));
    } else {
      return unsupported();
    }
  }
  if (!decoded) return chunk.fail(decoded.error());
  chunk.done += count;
  return {};
}

}  // namespace kestrune::parquet
