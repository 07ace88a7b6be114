#pragma once
// Why the day cache could not do what was asked.

#include <cstdint>
#include <string>

namespace kestrune {

struct StoreError {
  enum class Kind : std::uint8_t { key, format, io };
  Kind kind = Kind::io;
  std::string path;    // format and io: the file or folder
  std::string cause;   // format and io: the file-system error, or why the file is unreadable
  std::string detail;  // key: why the option root is invalid
  friend bool operator==(const StoreError&, const StoreError&) = default;
};

}  // namespace kestrune
