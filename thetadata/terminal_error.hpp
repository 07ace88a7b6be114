#pragma once
// Why a request to the ThetaData Terminal failed.

#include <cstdint>
#include <string>
#include <utility>

namespace kestrune {

struct TerminalError {
  enum class Kind : std::uint8_t { unreachable, api, parse, request };
  Kind kind = Kind::request;
  std::string url;           // unreachable: the address asked
  std::string cause;         // unreachable: the transport's error
  std::uint16_t status = 0;  // api: the HTTP status
  std::string name;          // api: the Terminal's error type for that status, such as PERMISSION
  std::string message;       // api: the Terminal's answer; parse and request: the text

  static TerminalError unreachable(std::string url, std::string cause) {
    TerminalError e;
    e.kind = Kind::unreachable;
    e.url = std::move(url);
    e.cause = std::move(cause);
    return e;
  }
  static TerminalError api(std::uint16_t status, std::string name, std::string message) {
    TerminalError e;
    e.kind = Kind::api;
    e.status = status;
    e.name = std::move(name);
    e.message = std::move(message);
    return e;
  }
  static TerminalError parse(std::string text) { return with_text(Kind::parse, std::move(text)); }
  static TerminalError request(std::string text) {
    return with_text(Kind::request, std::move(text));
  }

  friend bool operator==(const TerminalError&, const TerminalError&) = default;

 private:
  static TerminalError with_text(Kind kind, std::string text) {
    TerminalError e;
    e.kind = kind;
    e.message = std::move(text);
    return e;
  }
};

}  // namespace kestrune
