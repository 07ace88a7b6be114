#pragma once
// Decodes one column chunk of a row group into an array of its rows: reads the chunk's bytes,
// walks its pages (a dictionary page, v1 and v2 data pages; others skipped), verifies the
// checksum of each page that carries one, decompresses and decodes them. Keeps its buffers and
// decompression context from chunk to chunk, so one reader per thread allocates only while its
// largest chunk grows.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "parquet/byte_source.hpp"
#include "parquet/flat_schema.hpp"
#include "parquet/footer.hpp"
#include "parquet/page_values.hpp"
#include "parquet/read_error.hpp"
#include "parquet/scratch_buffer.hpp"
#include "parquet/zstd_decompressor.hpp"

namespace kestrune::parquet {

// A group holds at most this many rows: far above what writers use (about a million), and a
// bound on what a damaged count can make a reader allocate.
inline constexpr std::int64_t kMaxGroupRows = std::int64_t{1} << 24;

// The rows of a row group, checked against the bound.
std::expected<std::size_t, ReadError> group_rows(const Footer& footer, std::size_t group);

// Bytes of a file from `offset`, read ahead for several chunks at once.
struct LoadedBytes {
  std::uint64_t offset = 0;
  std::span<const std::uint8_t> bytes;
};

// Whether a page's checksum, when its header carries one, is compared with its bytes.
enum class PageChecksums { verify, ignore };

class ColumnChunkReader {
 public:
  ColumnChunkReader() = default;
  explicit ColumnChunkReader(PageChecksums checksums) : checksums_(checksums) {}

  // Fills `out` (as many values as the group has rows, of the column's physical type) from
  // the chunk of `column` in row group `group`, taking its bytes from `loaded` when they lie
  // there and reading them otherwise. Format errors name the column; a page whose bytes fail
  // its checksum is one, naming the page too.
  std::expected<void, ReadError> read(const ByteSource& source, const Footer& footer,
                                      std::size_t group, const LeafColumn& column, ChunkValues out,
                                      const LoadedBytes& loaded = {});

  // Reads the span of the group's chunks of these columns with one read, for the reads that
  // follow (valid until the next load). Chunks whose place is damaged are left out, so that
  // their reads report it.
  std::expected<LoadedBytes, ReadError> load_chunks(const ByteSource& source, const Footer& footer,
                                                    std::size_t group,
                                                    std::span<const LeafColumn* const> columns);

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

  PageChecksums checksums_ = PageChecksums::verify;
  ZstdDecompressor zstd_;
  ScratchBuffer<std::uint8_t> chunk_;
  ScratchBuffer<std::uint8_t> loaded_;
  ScratchBuffer<std::uint8_t> page_;
  ScratchBuffer<std::uint8_t> levels_;
  ScratchBuffer<std::uint32_t> indices_;
  ChunkDictionary dictionary_;
};

}  // namespace kestrune::parquet
