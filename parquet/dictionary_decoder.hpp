#pragma once
// Dictionary-encoded data pages: one byte of index width, then the indices as RLE/bit-packed
// runs, each index naming an entry of the chunk's dictionary page.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kestrune::parquet {

// Decodes out.size() values through `dictionary`; `indices` is scratch space, resized here.
// Fails on a width above 32, runs that end early, or an index outside the dictionary.
std::expected<void, std::string> decode_dictionary(std::span<const std::uint8_t> in,
                                                   std::span<const std::int32_t> dictionary,
                                                   std::vector<std::uint32_t>& indices,
                                                   std::span<std::int32_t> out);
std::expected<void, std::string> decode_dictionary(std::span<const std::uint8_t> in,
                                                   std::span<const double> dictionary,
                                                   std::vector<std::uint32_t>& indices,
                                                   std::span<double> out);
std::expected<void, std::string> decode_dictionary(std::span<const std::uint8_t> in,
                                                   std::span<const std::uint8_t> dictionary,
                                                   std::vector<std::uint32_t>& indices,
                                                   std::span<std::uint8_t> out);

}  // namespace kestrune::parquet
