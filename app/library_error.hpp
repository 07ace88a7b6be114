#pragma once
// Why the saved-strategy library ("strategies.json") failed.

#include <cstdint>
#include <string>
#include <utility>

namespace kestrune {

struct LibraryError {
  enum class Kind : std::uint8_t { malformed, io, unnamed };
  Kind kind = Kind::io;
  std::string detail;  // malformed: why the file could not be parsed; io: the file-system error

  static LibraryError malformed(std::string text) { return {Kind::malformed, std::move(text)}; }
  static LibraryError io(std::string text) { return {Kind::io, std::move(text)}; }
  static LibraryError unnamed() { return {Kind::unnamed, {}}; }

  friend bool operator==(const LibraryError&, const LibraryError&) = default;
};

}  // namespace kestrune
