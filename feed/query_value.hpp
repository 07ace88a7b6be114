#pragma once
// Outside text on its way into a URL query or a form body: percent-encoded byte by byte, and
// control characters refused before anything is sent (libcurl would cut a URL at a NUL).

#include <string>
#include <string_view>

namespace kestrune {

// RFC 3986's unreserved characters (ASCII letters, digits, "-", ".", "_", "~") stay; every
// other byte, UTF-8 bytes included, becomes "%XX" with upper-case hex digits.
void append_query_value(std::string& out, std::string_view value);

// Whether the UTF-8 text holds a control character: U+0000 to U+001F, U+007F or U+0080 to
// U+009F.
bool has_control_character(std::string_view value);

}  // namespace kestrune
