#pragma once
// A refused Terminal answer, named by the Terminal's own error types.

#include <cstdint>
#include <string_view>

#include "thetadata/terminal_error.hpp"

namespace kestrune {

// PERMISSION, NO_IMPL, OS_LIMIT, ... for the statuses the Terminal names; UNKNOWN otherwise.
std::string_view terminal_error_name(std::uint16_t status);

// The api variant: the status, its name, and the body trimmed and cut to 400 characters.
TerminalError terminal_api_error(std::uint16_t status, std::string_view body);

}  // namespace kestrune
