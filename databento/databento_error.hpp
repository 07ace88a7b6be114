#pragma once
// Why a request to the Databento historical service failed.

#include <cstdint>
#include <string>
#include <utility>

namespace kestrune {

struct DatabentoError {
  enum class Kind : std::uint8_t { unreachable, api, parse, request };
  Kind kind = Kind::request;
  std::string url;           // unreachable: the address asked
  std::string cause;         // unreachable: the transport's error
  std::uint16_t status = 0;  // api: the HTTP status
  std::string detail;        // api: the service's explanation; parse and request: the text

  static DatabentoError unreachable(std::string url, std::string cause) {
    DatabentoError e;
    e.kind = Kind::unreachable;
    e.url = std::move(url);
    e.cause = std::move(cause);
    return e;
  }
  static DatabentoError api(std::uint16_t status, std::string detail) {
    DatabentoError e;
    e.kind = Kind::api;
    e.status = status;
    e.detail = std::move(detail);
    return e;
  }
  static DatabentoError parse(std::string text) { return with_text(Kind::parse, std::move(text)); }
  static DatabentoError request(std::string text) {
    return with_text(Kind::request, std::move(text));
  }

  friend bool operator==(const DatabentoError&, const DatabentoError&) = default;

 private:
  static DatabentoError with_text(Kind kind, std::string text) {
    DatabentoError e;
    e.kind = kind;
    e.detail = std::move(text);
    return e;
  }
};

}  // namespace kestrune
