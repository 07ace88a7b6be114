/*
 * Checks that quote rows read from the Terminal look like quotes: every row needs a usable bid,
 * ask and strike, and from 20 rows on, the shares of crossed quotes and of quotes outside the
 * session must stay under fixed limits. The first rule broken returns a parse error whose text
 * names the misreading it resembles.
 */
#include "thetadata/quote_checks.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/decimal_text.hpp"
#include "engine/integer_text.hpp"

namespace kestrune {
namespace {

// Below this many rows, only the per-row checks run.
constexpr std::size_t kRowsForShares = 20;

bool is_price(double x) {
  // Zero passes as a price, and NaN and infinities fail through isfinite.
  return std::isfinite(x) && !(x < 0);
}

bool is_strike(double x) {
  return std::isfinite(x) && x > 0;
}

std::optional<TerminalError> check_row(const QuoteRow& row) {
  if (!is_price(row.bid) || !is_price(row.ask)) {
    return TerminalError::parse("a quote priced " + shortest_decimal_text(row.bid) + "/" +
                                shortest_decimal_text(row.ask) +
                                " is not a market, so the price columns are not where the "
                                "parser is reading them");
  }
  if (!is_strike(row.strike)) {
    return TerminalError::parse("a strike of " + shortest_decimal_text(row.strike) +
                                " is not a contract");
  }
  return std::nullopt;
}

}  // namespace

std::optional<TerminalError> check_quote_rows(std::span<const QuoteRow> rows,
                                              const ChainRequest& request) {
  for (const QuoteRow& row : rows) {
    if (auto failure = check_row(row)) return failure;
  }
  const std::uint64_t n = rows.size();
  if (n < kRowsForShares) return std::nullopt;
  std::uint64_t crossed = 0;
  std::uint64_t outside = 0;
  for (const QuoteRow& row : rows) {
    crossed += row.bid > row.ask;
    // Both session ends count as inside. The minutes compare against the request's own bounds.
    outside += row.minute < request.session_start_minute || row.minute > request.session_end_minute;
  }
  // This is the integer form of crossed / n > 5 %. With n = 40, two crossed rows give 200 > 200,
  // which is false, so the rows pass; three give 300 > 200 and fail.
  if (crossed * 100 > n * 5) {
    return TerminalError::parse(integer_text(crossed) + " of " + integer_text(n) +
                                " quotes are bid above ask, which is what reading the two "
                                "columns the wrong way round looks like");
  }
  // The same test at 10 %: with n = 40, four rows outside give 400 > 400 and pass, while five
  // fail.
  if (outside * 100 > n * 10) {
    return TerminalError::parse(
        integer_text(outside) + " of " + integer_text(n) + " quotes fall outside the " +
        integer_text(request.session_start_minute) + "-" +
        integer_text(request.session_end_minute) +
        " session they were asked for, which is what a timestamp read in the wrong zone "
        "looks like");
  }
  return std::nullopt;
}

}  // namespace kestrune
