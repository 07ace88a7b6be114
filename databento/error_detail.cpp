#include "databento/error_detail.hpp"

#include <cstddef>

#include "databento/record.hpp"
#include "engine/unicode_trim.hpp"

namespace kestrune {
namespace {

constexpr std::size_t kMaxCharacters = 400;

// The text up to its `limit`-th code point; a continuation byte never starts one.
std::string_view first_characters(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == limit) return text.substr(0, i);
    ++count;
  }
  return text;
}

}  // namespace

std::string databento_error_detail(std::string_view body) {
  const auto reported = reported_from_json(body);
  if (reported && reported->detail) {
    return std::string(first_characters(*reported->detail, kMaxCharacters));
  }
  return std::string(first_characters(trim_unicode_white_space(body), kMaxCharacters));
}

}  // namespace kestrune
