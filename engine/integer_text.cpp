/*
 * Parses integer text that has one optional sign and then nothing but decimal digits, checked
 * against the target type's range. from_chars reads the unsigned magnitude, and the sign is
 * applied only afterward.
 */
#include "engine/integer_text.hpp"

#include <charconv>
#include <limits>
#include <system_error>
#include <type_traits>

namespace kestrune {
namespace {

bool starts_with_digit(std::string_view text) {
  return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

// Digits only, then the sign applied; the minimum of T is one beyond its maximum's negation.
template <class T>
std::optional<T> read_digits(std::string_view digits, bool negative) {
  // Refuses empty text, and a second sign or a space after the first sign.
  if (!starts_with_digit(digits)) return std::nullopt;
  std::uint64_t magnitude = 0;
  const char* last = digits.data() + digits.size();
  auto [end, ec] = std::from_chars(digits.data(), last, magnitude);
  if (ec != std::errc{} || end != last) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  // The magnitude fits in T here, so negating it inside T cannot overflow.
  if (magnitude <= kMax)
    return negative ? static_cast<T>(-static_cast<T>(magnitude)) : T(magnitude);
  // For int32, "-2147483648" has magnitude 2147483648, one beyond kMax, which only the minimum can
  // hold.
  if (negative && std::is_signed_v<T> && magnitude == kMax + 1) {
    return std::numeric_limits<T>::min();
  }
  return std::nullopt;
}

template <class T>
std::optional<T> read_signed_text(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  return read_digits<T>(text, negative);
}

}  // namespace

std::optional<std::int64_t> read_i64_text(std::string_view text) {
  return read_signed_text<std::int64_t>(text);
}

std::optional<std::int32_t> read_i32_text(std::string_view text) {
  return read_signed_text<std::int32_t>(text);
}

std::optional<std::uint32_t> read_u32_text(std::string_view text) {
  // Only a plus is stripped; a minus stays in the text and fails the digit check.
  if (text.starts_with('+')) text.remove_prefix(1);
  return read_digits<std::uint32_t>(text, false);
}

}  // namespace kestrune
