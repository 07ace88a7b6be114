#pragma once
// Why a Parquet file could not be read: its bytes break the format (or use a feature this
// subset refuses), or the system failed to deliver them.

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace kestrune::parquet {

struct ReadError {
  enum class Kind : std::uint8_t { format, io };
  Kind kind = Kind::format;
  std::string message;       // format: what is wrong
  std::error_code os_error;  // io: the system's error

  static ReadError format(std::string message) { return {Kind::format, std::move(message), {}}; }
  static ReadError io(std::error_code error) { return {Kind::io, {}, error}; }
};

}  // namespace kestrune::parquet
