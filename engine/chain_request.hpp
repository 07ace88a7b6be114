#pragma once
// The chain window a load asks for. A plain value: copied freely (every day job of a load gets
// its own copy), never changed in place.

#include <cstdint>
#include <string>

namespace kestrune {

// The instrument the options are written on; the kind tells a data source where its prices
// come from.
struct Underlying {
  enum class Kind : std::uint8_t { index = 0, stock = 1 };
  Kind kind = Kind::index;
  std::string symbol;
  friend bool operator==(const Underlying&, const Underlying&) = default;
};

struct ChainRequest {
  std::string option_root;
  Underlying underlying;
  std::int32_t start = 0;  // first day, inclusive
  std::int32_t end = 0;    // last day, inclusive
  std::uint16_t interval_minutes = 0;
  std::uint32_t max_dte = 0;
  std::uint16_t session_start_minute = 0;
  std::uint16_t session_end_minute = 0;
  double rate = 0;
  double dividend_yield = 0;
  friend bool operator==(const ChainRequest&, const ChainRequest&) = default;
};

}  // namespace kestrune
