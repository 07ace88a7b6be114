#pragma once
// Removes Unicode white space (the White_Space property) from both ends of UTF-8 text.

#include <string_view>

namespace kestrune {

std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace kestrune
