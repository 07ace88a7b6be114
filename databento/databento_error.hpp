#pragma once
// Why a request to the Databento historical service failed.

#include <cstdint>
#include <string>

namespace kestrune {

struct DatabentoError {
  enum class Kind : std::uint8_t { unreachable, api, parse, request };
  Kind kind = Kind::request;
  std::string url;           // unreachable: the address asked
  std::string cause;         // unreachable: the transport's error
  std::uint16_t status = 0;  // api: the HTTP status
  std::string detail;        // api: the service's explanation; parse and request: the text
  friend bool operator==(const DatabentoError&, const DatabentoError&) = default;
};

}  // namespace kestrune
