#pragma once
// The decimal number texts of the Databento service's records, read the way its client reads
// them (integers: engine/integer_text.hpp). std::from_chars alone would refuse a leading "+"
// and take "inf" and "nan".

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace kestrune {

// An optional sign, digits with a point ("1.", ".5"), an optional exponent; the whole text.
// A magnitude below the smallest double reads as zero of its sign, one above the largest as
// none.
std::optional<double> read_decimal_text(std::string_view text);

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// True when every byte of eight loaded little-endian is '0' to '9'.
inline bool eight_digits(std::uint64_t chunk) {
  return ((chunk & 0xF0F0F0F0F0F0F0F0) | (((chunk + 6 * kEveryByte) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
         0x33 * kEveryByte;
}

// The value of eight digits, the first one most significant: neighbouring digits are paired,
// then pairs, then quads, each step a multiply.
inline std::uint32_t eight_digits_value(std::uint64_t chunk) {
  chunk -= '0' * kEveryByte;
  chunk = chunk * 10 + (chunk >> 8);
  constexpr std::uint64_t kPairs = 0x000000FF000000FF;
  chunk = ((chunk & kPairs) * (100 + (std::uint64_t{1000000} << 32)) +
           ((chunk >> 16) & kPairs) * (1 + (std::uint64_t{10000} << 32))) >>
          32;
  return static_cast<std::uint32_t>(chunk);
}

// Eight bytes of `text` from `at`, the first one lowest.
inline std::uint64_t load_eight(std::string_view text, std::size_t at) {
  std::uint64_t chunk = 0;
  std::memcpy(&chunk, text.data() + at, 8);
  if constexpr (std::endian::native == std::endian::big) chunk = std::byteswap(chunk);
  return chunk;
}

// The value of a text of 1 to 19 ASCII digits and nothing else, the form the service writes its
// prices and times in; none for any other text. Inline: it runs for every price and time. Texts
// of 8 digits or more are read eight at a time, the leading ones from the first eight bytes with
// '0's shifted in before them, so no byte outside the text is read.
inline std::optional<std::uint64_t> read_plain_digits(std::string_view text) {
  const std::size_t size = text.size();
  if (size < 8) {
    if (size == 0) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
      const auto digit = static_cast<unsigned char>(c - '0');
      if (digit > 9) return std::nullopt;
      value = value * 10 + digit;
    }
    return value;
  }
  if (size > 19) return std::nullopt;
  const std::size_t leading = size % 8;
  std::uint64_t value = 0;
  if (leading != 0) {
    const unsigned zeros = static_cast<unsigned>(8 - leading) * 8;
    const std::uint64_t chunk = load_eight(text, 0) << zeros | ('0' * kEveryByte) >> (64 - zeros);
    if (!eight_digits(chunk)) return std::nullopt;
    value = eight_digits_value(chunk);
  }
  for (std::size_t at = leading; at < size; at += 8) {
    const std::uint64_t chunk = load_eight(text, at);
    if (!eight_digits(chunk)) return std::nullopt;
    value = value * 100'000'000 + eight_digits_value(chunk);
  }
  return value;
}

}  // namespace kestrune
