#pragma once
// The per-process secret that every call from the page must carry: 32 random bytes, written
// as 64 lower-case hex digits, compared in constant time.

#include <expected>
#include <string>
#include <string_view>

namespace kestrune {

std::expected<std::string, std::string> make_bridge_key();

// Constant time over the expected key's length, so a guess learns nothing from the timing.
bool same_key(std::string_view expected, std::string_view offered);

}  // namespace kestrune
