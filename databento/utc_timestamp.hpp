#pragma once
// The UTC date-time texts of the Databento service: read from its records and error details,
// written into its request forms. Instants are whole seconds since 1970-01-01 00:00:00 UTC.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// "2024-01-02T14:31:00.123456789Z" and looser forms: white space trimmed, every trailing "Z"
// dropped, the seconds and their fraction optional, hours and minutes signed; none when a piece
// is missing or unreadable, out of range, or the instant leaves 64 bits.
std::optional<std::int64_t> parse_utc_timestamp(std::string_view text);

// "2024-01-02T14:30:00Z": the year zero-padded to at least four digits.
std::string utc_timestamp_text(std::int64_t instant);

}  // namespace kestrune
