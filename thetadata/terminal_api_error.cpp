/*
 * Turns a refused Terminal answer into an api TerminalError that carries the status, the
 * Terminal's name for that status and a trimmed, length-capped copy of the body.
 */
#include "thetadata/terminal_api_error.hpp"

#include <cstddef>
#include <string>

#include "engine/unicode_trim.hpp"

namespace kestrune {

namespace {

constexpr std::size_t kMessageCharacters = 400;

}  // namespace

std::string_view terminal_error_name(std::uint16_t status) {
  switch (status) {
    case 403:
    // 471 shares the PERMISSION name with 403.
    case 471:
      return "PERMISSION";
    case 404:
      return "NO_IMPL";
    case 429:
      return "OS_LIMIT";
    case 470:
      return "GENERAL";
    case 472:
      return "NO_DATA";
    case 473:
      return "INVALID_PARAMS";
    case 474:
      return "DISCONNECTED";
    case 475:
      return "TERMINAL_PARSE";
    case 476:
      return "WRONG_IP";
    case 477:
      return "NO_PAGE_FOUND";
    case 570:
      return "LARGE_REQUEST";
    case 571:
      return "SERVER_STARTING";
    case 572:
      return "UNCAUGHT_ERROR";
    default:
      return "UNKNOWN";
  }
}

TerminalError terminal_api_error(std::uint16_t status, std::string_view body) {
  // Trimming comes first, so leading white space does not use up the kMessageCharacters cap.
  const std::string_view message =
      leading_scalar_values(trim_unicode_white_space(body), kMessageCharacters);
  return TerminalError::api(status, std::string(terminal_error_name(status)), std::string(message));
}

}  // namespace kestrune
