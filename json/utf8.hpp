#pragma once
// UTF-8 checks and encoding for the JSON parser.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrune::json {

// Length of the well-formed UTF-8 sequence that starts at `p` (a byte >= 0x80) and ends
// before `end`; 0 when it is malformed (overlong, surrogate, above U+10FFFF or cut short).
std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end);

void append_utf8(std::string& out, std::uint32_t code_point);

}  // namespace kestrune::json
