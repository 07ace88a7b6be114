/*
 * Formats an error as the system's message followed by " (os error N)".
 */
#include "files/os_error.hpp"

#include "engine/integer_text.hpp"

namespace kestrune {

std::string os_error_text(std::error_code error) {
  std::string text = error.message();
  text += " (os error ";
  text += integer_text(error.value());
  text += ')';
  return text;
}

std::string os_error_text(int errno_value) {
  return os_error_text(std::error_code(errno_value, std::system_category()));
}

}  // namespace kestrune
