#pragma once
// The clock the loader reads "today" from, injectable so that tests fix the instant.

#include <cstdint>
#include <functional>

namespace kestrune {

// Whole seconds since 1970-01-01 00:00:00 UTC.
using UtcClock = std::function<std::int64_t()>;

// The system clock; 0 when it reads earlier than 1970.
std::int64_t system_utc_seconds();

}  // namespace kestrune
