#pragma once
// Decodes one column chunk of a row group into an array of its rows: reads the chunk's bytes,
// walks its pages (a dictionary page, v1 and v2 data pages; others skipped), decompresses and
// decodes them. Keeps its buffers and decompression context from chunk to chunk, so one
// reader per thread allocates only while its largest chunk grows.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <variant>
#include <vector>

#include "parquet/byte_source.hpp"
#include "parquet/flat_schema.hpp"
#include "parquet/footer.hpp"
#include "parquet/read_error.hpp"
#include "parquet/zstd_decompressor.hpp"

namespace kestrune::parquet {

// A group holds at most this many rows: far above what writers use (about a million), and a
// bound on what a damaged count can make a reader allocate.
inline constexpr std::int64_t kMaxGroupRows = std::int64_t{1} << 24;

// The rows of a row group, checked against the bound.
std::expected<std::size_t, ReadError> group_rows(const Footer& footer, std::size_t group);

// Where a chunk's values go: INT32 as int32, DOUBLE as double, BOOLEAN as bytes of 0 or 1.
using ChunkValues =
    std::variant<std::span<std::int32_t>, std::span<double>, std::span<std::uint8_t>>;

class ColumnChunkReader {
 public:
  // Fills `out` (as many values as the group has rows, of the column's physical type) from
  // the chunk of `column` in row group `group`. Format errors name the column.
  std::expected<void, ReadError> read(const ByteSource& source, const Footer& footer,
                                      std::size_t group, const LeafColumn& column,
                                      ChunkValues out);

 private:
  struct Chunk;
  std::expected<void, ReadError> read_page(Chunk& chunk, const PageHeader& header,
                                           std::span<const std::uint8_t> body);
  std::expected<void, ReadError> read_dictionary(Chunk& chunk, const PageHeader& header,
                                                 std::span<const std::uint8_t> body);
  std::expected<void, ReadError> read_data_page(Chunk& chunk, const PageHeader& header,
                                                std::span<const std::uint8_t> body);
  std::expected<void, ReadError> read_data_page_v2(Chunk& chunk, const PageHeader& header,
                                                   std::span<const std::uint8_t> body);
  std::expected<void, ReadError> check_levels(Chunk& chunk, std::span<const std::uint8_t> runs,
                                              std::size_t count);
  std::expected<void, ReadError> decode_values(Chunk& chunk, Encoding encoding,
                                               std::span<const std::uint8_t> values,
                                               std::size_t count);
  std::expected<std::span<const std::uint8_t>, ReadError> decompress(
      Chunk& chunk, std::span<const std::uint8_t> in, std::size_t size);

  ZstdDecompressor zstd_;
  std::vector<std::uint8_t> chunk_;
  std::vector<std::uint8_t> page_;
  std::vector<std::uint8_t> levels_;
  std::vector<std::uint32_t> indices_;
  std::vector<std::int32_t> int_dictionary_;
  std::vector<double> double_dictionary_;
  std::vector<std::uint8_t> boolean_dictionary_;
};

}  // namespace kestrune::parquet
