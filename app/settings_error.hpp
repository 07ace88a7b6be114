#pragma once
// Why the data settings ("data-settings.json") could not be read or written.

#include <cstdint>
#include <string>
#include <utility>

namespace kestrune {

struct SettingsError {
  enum class Kind : std::uint8_t { malformed, io };
  Kind kind = Kind::io;
  std::string detail;  // malformed: why the file could not be parsed; io: the file-system error

  static SettingsError malformed(std::string text) { return {Kind::malformed, std::move(text)}; }
  static SettingsError io(std::string text) { return {Kind::io, std::move(text)}; }

  friend bool operator==(const SettingsError&, const SettingsError&) = default;
};

}  // namespace kestrune
