#pragma once
// Why the day cache could not do what was asked.

#include <cstdint>
#include <string>
#include <utility>

namespace kestrune {

struct StoreError {
  enum class Kind : std::uint8_t { key, format, io };
  Kind kind = Kind::io;
  std::string path;    // format and io: the file or folder
  std::string cause;   // format and io: the file-system error, or why the file is unreadable
  std::string detail;  // key: why the option root is invalid

  static StoreError key(std::string detail) {
    StoreError e;
    e.kind = Kind::key;
    e.detail = std::move(detail);
    return e;
  }
  static StoreError format(std::string path, std::string cause) {
    return at_path(Kind::format, std::move(path), std::move(cause));
  }
  static StoreError io(std::string path, std::string cause) {
    return at_path(Kind::io, std::move(path), std::move(cause));
  }

  friend bool operator==(const StoreError&, const StoreError&) = default;

 private:
  static StoreError at_path(Kind kind, std::string path, std::string cause) {
    StoreError e;
    e.kind = kind;
    e.path = std::move(path);
    e.cause = std::move(cause);
    return e;
  }
};

}  // namespace kestrune
