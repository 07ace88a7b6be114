#pragma once
// Full Unicode upper-casing of UTF-8 text in the root locale: the mapping may change the
// text's length ("ß" becomes "SS"), and no language-specific rule applies (no dotted I).

#include <string>
#include <string_view>

namespace kestrune {

std::string to_upper_full(std::string_view utf8);

}  // namespace kestrune
