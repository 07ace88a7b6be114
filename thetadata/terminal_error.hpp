#pragma once
// Why a request to the ThetaData Terminal failed.

#include <cstdint>
#include <string>

namespace kestrune {

struct TerminalError {
  enum class Kind : std::uint8_t { unreachable, api, parse, request };
  Kind kind = Kind::request;
  std::string url;           // unreachable: the address asked
  std::string cause;         // unreachable: the transport's error
  std::uint16_t status = 0;  // api: the HTTP status
  std::string name;          // api: the Terminal's error type for that status, such as PERMISSION
  std::string message;       // api: the Terminal's answer; parse and request: the text
  friend bool operator==(const TerminalError&, const TerminalError&) = default;
};

}  // namespace kestrune
