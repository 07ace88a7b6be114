/*
 * Copies bytes into a string, passing well-formed UTF-8 sequences through and replacing each
 * ill-formed piece with the replacement character. For each lead byte, trailing_count gives the
 * number of continuation bytes and a narrowed range for the first of them. The main loop then
 * checks those bytes one by one.
 */
#include "app/lossy_utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace kestrune {
namespace {

struct Range {
  std::uint8_t low;
  std::uint8_t high;
};

// The range every continuation byte after the first must fall in.
constexpr Range kContinuation{0x80, 0xBF};

// How many bytes follow the lead byte and the range of the first of them; 0 for a byte that
// cannot begin a sequence.
std::size_t trailing_count(std::uint8_t lead, Range& first) {
  first = kContinuation;
  // Leads 0xC0 and 0xC1 fall through to 0, since they could only encode overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  // E0 excludes overlong three-byte forms, and ED excludes the surrogate range.
  if (lead == 0xE0) first = {0xA0, 0xBF};
  if (lead == 0xED) first = {0x80, 0x9F};
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  // F0 excludes overlong four-byte forms, and F4 keeps the code point at or below U+10FFFF. Leads
  // F5 and above return 0.
  if (lead == 0xF0) first = {0x90, 0xBF};
  if (lead == 0xF4) first = {0x80, 0x8F};
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    if (lead < 0x80) {
      text += bytes[at++];
      continue;
    }
    Range range;
    const std::size_t trailing = trailing_count(lead, range);
    std::size_t length = 1;
    // The loop stops at the first byte out of range or at the end of input, and that byte is not
    // consumed. For example, E2 82 41 stops at length 2, gives one replacement, and then 41 is
    // copied.
    while (length <= trailing && at + length < bytes.size()) {
      const auto byte = static_cast<std::uint8_t>(bytes[at + length]);
      if (byte < range.low || byte > range.high) break;
      range = kContinuation;
      ++length;
    }
    // A byte that cannot lead a sequence, such as 0x80, keeps length 1 and so becomes one
    // replacement.
    if (trailing > 0 && length == trailing + 1) {
      text.append(bytes.substr(at, length));
    } else {
      text += kReplacement;
    }
    at += length;
  }
  return text;
}

}  // namespace kestrune
