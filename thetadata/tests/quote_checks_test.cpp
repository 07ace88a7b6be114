/*
 * Tests check_quote_rows, which returns nothing for rows that look like quotes and otherwise a
 * parse error saying what looks wrong. Every case starts from identical sound rows and applies one
 * change to them. The cases fix the thresholds: crossed and off-session counts go unjudged below
 * 20 rows, and 20 rows fail at 2 crossed or at 3 outside. They also fix single-row checks on
 * prices and strikes. Finally they fix the order of judgement: crossed before session, prices
 * before strike, and the earliest failing row first.
 */
#include "thetadata/quote_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kestrune {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Message tails; each expected refusal puts the count in front, as in "2 of 20".
const std::string kCrossed =
    " quotes are bid above ask, which is what reading the two columns the wrong way round "
    "looks like";
const std::string kOutside =
    " quotes fall outside the 570-960 session they were asked for, which is what a timestamp "
    "read in the wrong zone looks like";
const std::string kNotAMarket =
    " is not a market, so the price columns are not where the parser is reading them";

// `count` sound rows inside the 570-960 session, then `change` applied to them.
std::vector<QuoteRow> rows(std::size_t count,
                           const std::function<void(std::vector<QuoteRow>&)>& change = {}) {
  // Bid 1.0 under ask 1.25 at minute 600, inside the session; each case changes these values.
  std::vector<QuoteRow> made(count,
                             QuoteRow{19741, 600, 4800.0, 1.0, 1.25, 19741, OptionType::call});
  if (change) change(made);
  return made;
}

// Swaps bid and ask in the first n rows, so they read 1.25 bid over 1 ask.
auto crossed(std::size_t n) {
  return [n](std::vector<QuoteRow>& made) {
    for (std::size_t i = 0; i < n; ++i) std::swap(made[i].bid, made[i].ask);
  };
}

auto at_minutes(std::vector<std::uint16_t> minutes) {
  return [minutes](std::vector<QuoteRow>& made) {
    // Writes from the last row backwards, so combined with crossed(2) on 20 rows it changes rows
    // 19, 18 and 17 and leaves the crossed rows 0 and 1 alone.
    for (std::size_t i = 0; i < minutes.size(); ++i) made[made.size() - 1 - i].minute = minutes[i];
  };
}

auto first_row(std::function<void(QuoteRow&)> change) {
  return [change](std::vector<QuoteRow>& made) { change(made.front()); };
}

TEST(QuoteChecks, RefusesRowsThatDoNotLookLikeQuotes) {
  struct Case {
    std::string name;
    std::vector<QuoteRow> rows;
    std::optional<std::string> refusal;
  };
  // Minutes 569 and 961 lie one minute outside each end, while 570 and 960 count as inside, so
  // both session ends are inclusive. A bid of -0.0 passes, because it does not compare as below
  // zero.
  const std::vector<Case> cases = {
      {"19 rows all crossed: too few to judge", rows(19, crossed(19)), std::nullopt},
      {"1 of 20 crossed", rows(20, crossed(1)), std::nullopt},
      {"2 of 20 crossed", rows(20, crossed(2)), "2 of 20" + kCrossed},
      {"2 of 20 outside", rows(20, at_minutes({569, 961})), std::nullopt},
      {"3 of 20 outside", rows(20, at_minutes({569, 961, 0})), "3 of 20" + kOutside},
      {"both ends of the session are inside", rows(20, at_minutes({570, 960, 960})), std::nullopt},
      {"crossed is judged first",
       rows(20,
            [](std::vector<QuoteRow>& made) {
              crossed(2)(made);
              at_minutes({0, 0, 0})(made);
            }),
       "2 of 20" + kCrossed},
      {"a bid of 0", rows(1, first_row([](QuoteRow& row) { row.bid = 0.0; })), std::nullopt},
      {"a bid of -0", rows(1, first_row([](QuoteRow& row) { row.bid = -0.0; })), std::nullopt},
      {"a negative bid", rows(1, first_row([](QuoteRow& row) { row.bid = -0.05; })),
       "a quote priced -0.05/1.25" + kNotAMarket},
      {"a bid that is not a number", rows(1, first_row([](QuoteRow& row) { row.bid = kNaN; })),
       "a quote priced NaN/1.25" + kNotAMarket},
      {"an infinite ask", rows(1, first_row([](QuoteRow& row) { row.ask = kInf; })),
       "a quote priced 1/inf" + kNotAMarket},
      {"a strike of 0", rows(1, first_row([](QuoteRow& row) { row.strike = 0.0; })),
       "a strike of 0 is not a contract"},
      {"a strike of -inf", rows(1, first_row([](QuoteRow& row) { row.strike = -kInf; })),
       "a strike of -inf is not a contract"},
      {"prices are judged before the strike", rows(1, first_row([](QuoteRow& row) {
                                                     // Both the strike and the ask are bad here; the
                                                     // expected message names the price.
                                                     row.strike = 0.0;
                                                     row.ask = -2.5;
                                                   })),
       "a quote priced 1/-2.5" + kNotAMarket},
      {"the first failing row speaks",
       rows(3,
            [](std::vector<QuoteRow>& made) {
              // Row 1's NaN strike is reported although row 2 has a negative bid, so rows are
              // judged in order.
              made[1].strike = kNaN;
              made[2].bid = -1.0;
            }),
       "a strike of NaN is not a contract"},
  };
  ChainRequest request;
  // These bounds are the 570-960 quoted in the kOutside message.
  request.session_start_minute = 570;
  request.session_end_minute = 960;
  for (const Case& c : cases) {
    const std::optional<TerminalError> refusal = check_quote_rows(c.rows, request);
    if (c.refusal) {
      EXPECT_EQ(refusal, TerminalError::parse(*c.refusal)) << c.name;
    } else {
      // The streamed message is evaluated only when the expectation fails, and that happens only
      // when a refusal is present.
      EXPECT_FALSE(refusal) << c.name << ": " << refusal->message;
    }
  }
}

}  // namespace
}  // namespace kestrune
