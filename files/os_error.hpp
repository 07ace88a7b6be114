#pragma once
// The text of an operating-system error as the page sees it: the system's message, then
// " (os error N)".

#include <string>
#include <system_error>

namespace kestrune {

std::string os_error_text(std::error_code error);
// The same for an errno value.
std::string os_error_text(int errno_value);

}  // namespace kestrune
