#pragma once
// The records of the Databento historical service: one JSON line of a timeseries answer
// (`Record`) and the body of a failed answer (`Reported`), read by the json/ reader, which is
// the authority on what a line is and on every refusal text.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrune {

// A loosely typed number: a signed 64-bit integer, any other number, or a text.
using Scalar = std::variant<std::int64_t, double, std::string>;

struct Header {
  std::optional<Scalar> ts_event;
  std::uint32_t instrument_id = 0;
  friend bool operator==(const Header&, const Header&) = default;
};

struct Level {
  std::optional<Scalar> bid_px;
  std::optional<Scalar> ask_px;
  friend bool operator==(const Level&, const Level&) = default;
};

struct Record {
  std::optional<Header> hd;
  std::optional<std::string> raw_symbol;
  std::optional<Scalar> ts_recv;
  std::vector<Level> levels;
  friend bool operator==(const Record&, const Record&) = default;
};

struct Reported {
  std::optional<std::string> detail;
};

// One line, trimmed of white space first; a blank line is a record with every member absent.
// A failure is the reader's message with " at line L column C" (columns of the trimmed line).
std::expected<Record, std::string> record_from_json(std::string_view line);

// Callers treat a failure like an absent detail.
std::optional<Reported> reported_from_json(std::string_view body);

}  // namespace kestrune
