#pragma once
// Where a load takes the days the cache lacks.

#include <cstdint>

namespace kestrune {

// The generation of the ThetaData Terminal's interface.
enum class TerminalVersion : std::uint8_t { v2 = 0, v3 = 1 };

struct Source {
  enum class Vendor : std::uint8_t { cache = 0, theta = 1, databento = 2 };
  Vendor vendor = Vendor::cache;
  TerminalVersion version = TerminalVersion::v3;  // read for theta only
  friend bool operator==(const Source& a, const Source& b) {
    return a.vendor == b.vendor && (a.vendor != Vendor::theta || a.version == b.version);
  }
};

}  // namespace kestrune
