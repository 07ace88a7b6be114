/*
 * Reads a timestamp by splitting it at its first 'T' into a date and a time. The date becomes a
 * day count and the time a signed second count; the two are combined with an overflow check.
 * Writing floors the instant into a day and a second of day, prints the date with iso_date_text
 * and adds two-digit hours, minutes and seconds.
 */
#include "databento/utc_timestamp.hpp"

#include <array>

#include "engine/civil_date.hpp"
#include "engine/integer_text.hpp"
#include "engine/unicode_trim.hpp"

namespace kestrune {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The first `N` pieces of `text` split at `separator`; false when there are fewer.
template <std::size_t N>
bool split_pieces(std::string_view text, char separator, std::array<std::string_view, N>& pieces) {
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t at = text.find(separator);
    pieces[i] = text.substr(0, at);
    // Reaching the end of the text is fine only when this piece is the last one needed.
    if (at == std::string_view::npos) return i + 1 == N;
    text.remove_prefix(at + 1);
  }
  return true;
}

// Only 1..31 is checked for the day, so 2024-02-30 passes and days_from_civil carries it into
// March.
std::optional<std::int64_t> day_of_date(std::string_view date) {
  std::array<std::string_view, 3> pieces;
  if (!split_pieces(date, '-', pieces)) return std::nullopt;
  // The year is read as a signed 32-bit value, so "2147483648" is refused. A leading '-' leaves
  // the first piece empty and also fails.
  const auto year = read_i32_text(pieces[0]);
  const auto month = read_u32_text(pieces[1]);
  const auto day = read_u32_text(pieces[2]);
  if (!year || !month || !day) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  return days_from_civil(*year, *month, *day);
}

// Seconds and a fraction after them are optional; the fraction and anything after a third ':' are
// dropped. Only upper bounds are checked, so negative hours and minutes pass. The seconds bound of
// 61 admits a leap second of 60.
std::optional<std::int64_t> seconds_of_time(std::string_view time) {
  const std::size_t first = time.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const auto hours = read_i64_text(time.substr(0, first));
  std::string_view rest = time.substr(first + 1);
  const std::size_t second = rest.find(':');
  const auto minutes = read_i64_text(rest.substr(0, second));
  // Absent seconds count as zero: "14:31" gives 14*3600 + 31*60 = 52260.
  std::optional<std::int64_t> seconds = 0;
  if (second != std::string_view::npos) {
    std::string_view piece = rest.substr(second + 1);
    piece = piece.substr(0, piece.find(':'));
    seconds = read_i64_text(piece.substr(0, piece.find('.')));
  }
  if (!hours || !minutes || !seconds) return std::nullopt;
  if (*hours >= 24 || *minutes >= 60 || *seconds >= 61) return std::nullopt;
  std::int64_t total = 0;
  // Checked arithmetic refuses huge hour or minute values instead of wrapping.
  if (__builtin_mul_overflow(*hours, 3600, &total)) return std::nullopt;
  std::int64_t minute_seconds = 0;
  if (__builtin_mul_overflow(*minutes, 60, &minute_seconds) ||
      __builtin_add_overflow(total, minute_seconds, &total) ||
      __builtin_add_overflow(total, *seconds, &total)) {
    return std::nullopt;
  }
  return total;
}

// Expects 0..99, which holds for the hour, minute and second of day passed in here.
void append_two_digits(std::string& out, std::int64_t value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::optional<std::int64_t> parse_utc_timestamp(std::string_view text) {
  text = trim_unicode_white_space(text);
  while (text.ends_with('Z')) text.remove_suffix(1);
  const std::size_t t = text.find('T');
  if (t == std::string_view::npos) return std::nullopt;
  const auto day = day_of_date(text.substr(0, t));
  const auto seconds = seconds_of_time(text.substr(t + 1));
  if (!day || !seconds) return std::nullopt;
  std::int64_t instant = 0;
  // Day count times 86400 plus the second count; the sum is checked for overflow, and a failure
  // gives none.
  if (__builtin_add_overflow(*day * kSecondsPerDay, *seconds, &instant)) return std::nullopt;
  return instant;
}

std::string utc_timestamp_text(std::int64_t instant) {
  // C++ division truncates toward zero, so a negative remainder is moved into the previous day.
  // For example, -1 gives day 0 and second -1, which becomes day -1 and second 86399.
  std::int64_t day = instant / kSecondsPerDay;
  std::int64_t second = instant % kSecondsPerDay;
  if (second < 0) {
    second += kSecondsPerDay;
    --day;
  }
  std::string text = iso_date_text(day);
  text += 'T';
  append_two_digits(text, second / 3600);
  text += ':';
  append_two_digits(text, second / 60 % 60);
  text += ':';
  append_two_digits(text, second % 60);
  text += 'Z';
  return text;
}

}  // namespace kestrune
