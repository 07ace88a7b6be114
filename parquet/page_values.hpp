#pragma once
// The values of one page, decoded by its encoding into the chunk's array: PLAIN, dictionary
// indices, DELTA_BINARY_PACKED, BYTE_STREAM_SPLIT and RLE booleans, each for the types it
// serves.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "parquet/format_codes.hpp"
#include "parquet/scratch_buffer.hpp"

namespace kestrune::parquet {

// Where a chunk's values go: INT32 as int32, DOUBLE as double, BOOLEAN as bytes of 0 or 1.
using ChunkValues =
    std::variant<std::span<std::int32_t>, std::span<double>, std::span<std::uint8_t>>;

// The entries of a chunk's dictionary page, of the chunk's type.
struct ChunkDictionary {
  bool present = false;
  std::vector<std::int32_t> ints;
  std::vector<double> doubles;
  std::vector<std::uint8_t> booleans;
};

// Reads `entries` PLAIN values of the type of `like` as the chunk's dictionary.
std::expected<void, std::string> decode_dictionary_page(std::span<const std::uint8_t> bytes,
                                                        std::size_t entries,
                                                        const ChunkValues& like,
                                                        ChunkDictionary& dictionary);

// Fills `out` from a page's value bytes. An encoding the type does not take fails with
// "encoding {} of {} is not supported".
std::expected<void, std::string> decode_page_values(Encoding encoding,
                                                    std::span<const std::uint8_t> values,
                                                    const ChunkDictionary& dictionary,
                                                    ScratchBuffer<std::uint32_t>& indices,
                                                    ChunkValues out);

}  // namespace kestrune::parquet
