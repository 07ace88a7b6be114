#pragma once
// The short text a user sees for a failed answer of the Databento service.

#include <string>
#include <string_view>

namespace kestrune {

// The body's "detail" text when the body reads as a `Reported` with one, else the body trimmed
// of white space; at most its first 400 characters (code points of the UTF-8 text).
std::string databento_error_detail(std::string_view body);

}  // namespace kestrune
