#pragma once
// Unicode-aware cuts of UTF-8 text: white space (the White_Space property) off both ends, and
// a prefix counted in scalar values rather than bytes.

#include <cstddef>
#include <string_view>

namespace kestrune {

std::string_view trim_unicode_white_space(std::string_view text);

// The first `count` scalar values of well-formed UTF-8 text (all of it when shorter).
std::string_view leading_scalar_values(std::string_view text, std::size_t count);

}  // namespace kestrune
