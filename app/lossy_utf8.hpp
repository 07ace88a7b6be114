#pragma once
// Text that must be valid UTF-8 (a file path in a JSON answer): every ill-formed part becomes
// U+FFFD, one for each maximal ill-formed subpart.

#include <string>
#include <string_view>

namespace kestrune {

std::string lossy_utf8(std::string_view bytes);

}  // namespace kestrune
