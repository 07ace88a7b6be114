#include "engine/unicode_trim.hpp"

#include <cstddef>

namespace kestrune {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_printable_ascii(char c) {
  return c > 0x20 && c < 0x7F;
}

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Length of the well-formed sequence at `pos` whose lead byte announces it, or 0 when broken.
std::size_t sequence_length(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  } else if (lead >= 0x80) {
    return 0;
  }
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(static_cast<unsigned char>(text[pos + i]))) return 0;
  }
  return length;
}

char32_t decode(std::string_view text, std::size_t pos, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (length == 1) return lead;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  return c;
}

// The white-space character that ends just before `end`, as its byte length; 0 when none.
std::size_t trailing_white_space(std::string_view text, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && end - start < 4) {
    --start;
    if (!is_continuation(static_cast<unsigned char>(text[start]))) break;
  }
  if (start == end) return 0;
  const std::size_t length = sequence_length(text, start);
  if (length != end - start) return 0;
  return is_white_space(decode(text, start, length)) ? length : 0;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  // Most texts start and end with a printable ASCII character: nothing to trim.
  if (!text.empty() && is_printable_ascii(text.front()) && is_printable_ascii(text.back())) {
    return text;
  }
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = sequence_length(text, begin);
    if (length == 0 || !is_white_space(decode(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t length = trailing_white_space(text, end);
    if (length == 0 || end - length < begin) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

std::string_view leading_scalar_values(std::string_view text, std::size_t count) {
  // Each scalar value starts at a byte that is not a continuation byte.
  std::size_t end = 0;
  for (std::size_t starts = 0; end < text.size(); ++end) {
    if (!is_continuation(static_cast<unsigned char>(text[end])) && starts++ == count) break;
  }
  return text.substr(0, end);
}

}  // namespace kestrune
