/*
 * Turns the loosely typed scalars of a record into prices and whole-second instants, yielding none
 * rather than an error for anything unreadable. Integer prices and dotless texts go through
 * fixed_point_price, which divides by 1e9 and turns the i64 maximum into none, while floats and
 * dotted texts are taken unscaled. price_from_scalar then drops any value that is not finite or
 * not below 1e9 in size. Instants are nanoseconds floored by floor_seconds, or a text holding a
 * "T" read by parse_utc_timestamp.
 */
#include "databento/record_values.hpp"

#include <cmath>
#include <limits>

#include "databento/number_text.hpp"
#include "databento/utc_timestamp.hpp"
#include "engine/integer_text.hpp"
#include "engine/saturating.hpp"
#include "engine/unicode_trim.hpp"

namespace kestrune {
namespace {

// The i64 maximum marks an undefined price; fixed_point_price turns it into none instead of a huge
// price.
constexpr std::int64_t kUndefinedPrice = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr double kPriceScale = 1e9;
constexpr double kPriceLimit = 1e9;

// Trims white space, passing over the common text that has none at either end: a printable
// ASCII byte is never part of a white-space character.
std::string_view trimmed(std::string_view text) {
  // Space itself and DEL fall outside this range, so a text with either at an end still gets the
  // full trim.
  const auto plain = [](char c) { return c > ' ' && c < '\x7f'; };
  if (!text.empty() && plain(text.front()) && plain(text.back())) return text;
  return trim_unicode_white_space(text);
}

std::optional<double> fixed_point_price(std::int64_t units) {
  if (units == kUndefinedPrice) return std::nullopt;
  return static_cast<double>(units) / kPriceScale;
}

// The value of a text before the checks every price gets.
std::optional<double> price_of_text(std::string_view text) {
  // Plain digits are checked against the i64 maximum before the cast, so a larger value becomes
  // none instead of wrapping negative; the maximum itself passes and becomes none in
  // fixed_point_price.
  if (const auto units = read_plain_digits(text)) {
    if (*units > static_cast<std::uint64_t>(kUndefinedPrice)) return std::nullopt;
    return fixed_point_price(static_cast<std::int64_t>(*units));
  }
  text = trimmed(text);
  // A dot picks the unscaled decimal reading: "1.5" is 1.5, while "1500000000" is also 1.5 through
  // the 1e9 scale.
  if (text.find('.') != std::string_view::npos) return read_decimal_text(text);
  const auto units = read_i64_text(text);
  if (!units) return std::nullopt;
  return fixed_point_price(*units);
}

std::int64_t floor_seconds(std::int64_t nanos) {
  const std::int64_t seconds = nanos / kNanosPerSecond;
  // Division truncates toward zero, so a negative remainder steps down once more: -1 ns gives 0 -
  // 1 = -1 s, while -1'000'000'000 ns gives exactly -1.
  return nanos % kNanosPerSecond < 0 ? seconds - 1 : seconds;
}

}  // namespace

ScalarView scalar_view(const Scalar& scalar) {
  return std::visit([](const auto& value) { return ScalarView{value}; }, scalar);
}

std::optional<ScalarView> scalar_view(const std::optional<Scalar>& scalar) {
  if (!scalar) return std::nullopt;
  return scalar_view(*scalar);
}

std::optional<double> price_from_scalar(const std::optional<ScalarView>& scalar) {
  if (!scalar) return std::nullopt;
  std::optional<double> price;
  if (const auto* units = std::get_if<std::int64_t>(&*scalar)) {
    price = fixed_point_price(*units);
  } else if (const auto* number = std::get_if<double>(&*scalar)) {
    price = *number;
  } else {
    price = price_of_text(std::get<std::string_view>(*scalar));
  }
  // The negated less-than also rejects NaN, and it rejects a size of exactly 1e9.
  if (!price || !std::isfinite(*price) || !(std::fabs(*price) < kPriceLimit)) return std::nullopt;
  return price;
}

std::optional<LevelPrices> level_prices(std::span<const Level> levels) {
  if (levels.empty()) return std::nullopt;
  const auto bid = price_from_scalar(scalar_view(levels.front().bid_px));
  const auto ask = price_from_scalar(scalar_view(levels.front().ask_px));
  if (!bid || !ask) return std::nullopt;
  return LevelPrices{*bid, *ask};
}

std::optional<std::int64_t> instant_from_scalar(const ScalarView& scalar) {
  if (const auto* nanos = std::get_if<std::int64_t>(&scalar)) return floor_seconds(*nanos);
  if (const auto* nanos = std::get_if<double>(&scalar)) {
    return floor_seconds(saturating_i64(*nanos));
  }
  const std::string_view text = std::get<std::string_view>(scalar);
  if (const auto digits = read_plain_digits(text)) {
    if (*digits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return floor_seconds(static_cast<std::int64_t>(*digits));
  }
  // A date-time text's result is returned as it comes from parse_utc_timestamp, without
  // floor_seconds; any other text is trimmed and read as signed nanoseconds.
  if (text.find('T') != std::string_view::npos) return parse_utc_timestamp(text);
  const auto nanos = read_i64_text(trimmed(text));
  if (!nanos) return std::nullopt;
  return floor_seconds(*nanos);
}

std::optional<std::int64_t> record_time(const Record& record) {
  // ts_recv wins whenever present, even when its value does not read as an instant; the header's
  // ts_event is then not tried.
  if (record.ts_recv) return instant_from_scalar(scalar_view(*record.ts_recv));
  if (record.hd && record.hd->ts_event)
    return instant_from_scalar(scalar_view(*record.hd->ts_event));
  return std::nullopt;
}

}  // namespace kestrune
