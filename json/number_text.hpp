#pragma once
// The value of a JSON number text as a double.

#include <optional>
#include <string_view>

namespace kestrune::json {

// `text` is a well-formed JSON number. Nearest double; a magnitude too small for a double
// reads as zero of the same sign; one too large is refused (nullopt), never infinity.
std::optional<double> json_number_as_double(std::string_view text);

}  // namespace kestrune::json
