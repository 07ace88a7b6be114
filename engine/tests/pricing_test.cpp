/*
 * Tests the Black-Scholes pricer, greeks and implied volatility solver built on an erf-based
 * normal approximation. It covers textbook values and intrinsic value when time or volatility is
 * not positive. It also covers NaN handling, and a solver that must answer exactly what a plain
 * Newton-then-bisection reference gives.
 */
#include "engine/pricing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/normal.hpp"

namespace kestrune {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kCall = OptionType::call;
constexpr auto kPut = OptionType::put;

TEST(NormalTest, ApproximationHasItsOwnValueAtZero) {
  // The approximation gives 0.5000000005 at zero, not 0.5, and the check is exact.
  EXPECT_EQ(normal_cdf(0.0), 0.5000000005);
  // N(-d) is evaluated on its own, so N(d) + N(-d) is not exactly 1.
  EXPECT_EQ(normal_cdf(-0.0), 0.5000000005);
  EXPECT_NEAR(normal_cdf(1.0), 0.8413447461, 1e-7);
  EXPECT_NEAR(normal_cdf(-1.0), 0.1586552539, 1e-7);
  EXPECT_DOUBLE_EQ(normal_pdf(0.0), 0.3989422804014327);
}

// At spot and strike 100, one year, 20% volatility and a 5% rate, the call at 10.4506 and the put
// at 5.5735 differ by 100 - 100e^-0.05 = 4.8771.
TEST(PricingTest, TextbookReferenceValues) {
  const double call = bs_price(kCall, 100, 100, 1, 0.2, 0.05, 0);
  const double put = bs_price(kPut, 100, 100, 1, 0.2, 0.05, 0);
  EXPECT_NEAR(call, 10.4506, 5e-5);
  EXPECT_NEAR(put, 5.5735, 5e-5);

  const Greeks c = option_greeks(kCall, 100, 100, 1, 0.2, 0.05, 0);
  EXPECT_NEAR(c.delta, 0.6368, 5e-5);
  EXPECT_NEAR(c.gamma, 0.018762, 5e-7);
  EXPECT_NEAR(c.theta, -6.4140, 5e-5);
  EXPECT_NEAR(c.vega, 37.5240, 5e-5);
  EXPECT_NEAR(c.rho, 53.2325, 5e-5);

  const Greeks p = option_greeks(kPut, 100, 100, 1, 0.2, 0.05, 0);
  EXPECT_NEAR(p.delta, -0.3632, 5e-5);
  // Gamma and vega do not depend on the option type, so call and put must match exactly.
  EXPECT_EQ(p.gamma, c.gamma);
  EXPECT_NEAR(p.theta, -1.6579, 5e-5);
  EXPECT_EQ(p.vega, c.vega);
  EXPECT_NEAR(p.rho, -41.8905, 5e-5);

  EXPECT_NEAR(bs_price(kCall, 42, 40, 0.5, 0.2, 0.1, 0), 4.76, 5e-3);
  EXPECT_NEAR(bs_price(kPut, 42, 40, 0.5, 0.2, 0.1, 0), 0.81, 5e-3);

  // The call's own price must solve back to the 0.2 it was made with.
  const std::optional<double> sigma = implied_vol(kCall, call, 100, 100, 1, 0.05, 0);
  ASSERT_TRUE(sigma);
  EXPECT_NEAR(*sigma, 0.2, 1e-8);
}

struct DegenerateCase {
  OptionType type;
  double spot;
  double years;
  double sigma;
  double price;
  double delta;
};

TEST(PricingTest, DegenerateTimeOrVolatilityGivesUndiscountedIntrinsic) {
  // Strike is 100 in every case. In the money by 5 gives price 5 and delta 1 for a call or -1 for
  // a put, and at or out of the money gives 0. Negative time or volatility counts as degenerate
  // too.
  const DegenerateCase cases[] = {
      {kCall, 105, 0, 0.2, 5, 1},   {kCall, 105, 1, 0, 5, 1},    {kCall, 100, 0, 0.2, 0, 0},
      {kPut, 100, 0, 0.2, 0, 0},    {kPut, 95, 0, 0.2, 5, -1},   {kPut, 95, 1, 0, 5, -1},
      {kCall, 95, 0, 0.2, 0, 0},    {kPut, 105, 0, 0.2, 0, 0},   {kCall, 105, -1, 0.2, 5, 1},
      {kPut, 95, -0.5, 0.3, 5, -1}, {kCall, 105, 1, -0.1, 5, 1},
  };
  for (const DegenerateCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "spot " << c.spot << " T " << c.years << " sigma " << c.sigma);
    // A high rate shows that nothing is discounted.
    EXPECT_EQ(bs_price(c.type, c.spot, 100, c.years, c.sigma, 0.5, 0.3), c.price);
    const Greeks g = option_greeks(c.type, c.spot, 100, c.years, c.sigma, 0.5, 0.3);
    // Every greek except delta is zero in the degenerate case.
    EXPECT_EQ(g, (Greeks{c.delta, 0, 0, 0, 0}));
  }
}

// NaN is not treated like a zero time or volatility: the price comes out NaN rather than
// intrinsic.
TEST(PricingTest, NaNTimeOrVolatilityGivesNaNPrice) {
  EXPECT_TRUE(std::isnan(bs_price(kCall, 100, 100, kNaN, 0.2, 0.05, 0)));
  EXPECT_TRUE(std::isnan(bs_price(kPut, 100, 100, 1, kNaN, 0.05, 0)));
}

TEST(PricingTest, FarOutOfTheMoneyPriceMayBeSlightlyNegative) {
  // The erf approximation errs by more than the true value here; the formula stays as it is.
  const double years = 390.0 / 1440 / 365;
  EXPECT_LT(bs_price(kPut, 5000, 4835, years, 0.15, 0.05, 0), 0.0);
  EXPECT_LT(bs_price(kCall, 5000, 5165, years, 0.15, 0.05, 0), 0.0);
  // The negative price stays within 1e-9 of zero.
  EXPECT_GT(bs_price(kCall, 5000, 5165, years, 0.15, 0.05, 0), -1e-9);
}

struct NoVolatilityCase {
  const char* what;
  OptionType type;
  double price;
  double spot;
  double strike;
  double years;
};

TEST(ImpliedVolTest, GivesNoneWhenNothingFits) {
  const double dq = std::exp(-0.02 * 0.5);
  const double dr = std::exp(-0.05 * 0.5);
  // A call's ceiling is spot x dq and its in-the-money floor is spot x dq less strike x dr; both
  // cases sit just outside them.
  const NoVolatilityCase cases[] = {
      {"zero price", kCall, 0, 100, 100, 1},
      {"negative price", kCall, -1, 100, 100, 1},
      {"NaN price", kCall, kNaN, 100, 100, 1},
      {"NaN price deep out of the money", kPut, kNaN, 5000, 4500, 1.0 / 365},
      {"zero time", kCall, 5, 100, 100, 0},
      {"negative time", kCall, 5, 100, 100, -1},
      {"NaN time", kCall, 5, 100, 100, kNaN},
      {"above the call's ceiling", kCall, 100 * dq + 1e-6, 100, 100, 0.5},
      {"below the in-the-money floor", kCall, 120 * dq - 100 * dr - 1e-3, 120, 100, 0.5},
  };
  for (const NoVolatilityCase& c : cases) {
    // Half-year cases use rate 0.05 and yield 0.02 to match dq and dr above, and the rest use 0.01
    // and 0.
    const double rate = c.years == 0.5 ? 0.05 : 0.01;
    const double yield = c.years == 0.5 ? 0.02 : 0.0;
    EXPECT_EQ(implied_vol(c.type, c.price, c.spot, c.strike, c.years, rate, yield), std::nullopt)
        << c.what;
  }
}

TEST(ImpliedVolTest, PriceAtHalfAnswersHalfOnTheFirstStep) {
  // This price is made at sigma 0.5, the solver's first guess, so it returns 0.5 without a step.
  // Adding 5e-9 stays inside the 1e-8 tolerance.
  const double price = bs_price(kPut, 100, 90, 0.25, 0.5, 0.03, 0.01);
  EXPECT_EQ(implied_vol(kPut, price, 100, 90, 0.25, 0.03, 0.01), 0.5);
  EXPECT_EQ(implied_vol(kPut, price + 5e-9, 100, 90, 0.25, 0.03, 0.01), 0.5);
}

TEST(ImpliedVolTest, FarOutOfTheMoneySolvesByBisection) {
  // Vega at sigma 0.5 is below 1e-10, so Newton hands over at once.
  const double years = 10.0 / 1440 / 365;
  ASSERT_LT(option_greeks(kPut, 5000, 4700, years, 0.5, 0.05, 0).vega, 1e-10);
  // Priced at sigma 3.0, so the answer must come from bisection.
  const double price = bs_price(kPut, 5000, 4700, years, 3.0, 0.05, 0);
  ASSERT_GT(price, 0);
  const std::optional<double> sigma = implied_vol(kPut, price, 5000, 4700, years, 0.05, 0);
  ASSERT_TRUE(sigma);
  EXPECT_NEAR(bs_price(kPut, 5000, 4700, years, *sigma, 0.05, 0), price, 1e-8);
  EXPECT_NEAR(*sigma, 3.0, 1e-3);
}

// The solver's steps written out plainly on the public functions. implied_vol shares work
// between steps for speed; it must still answer the same bits.
std::optional<double> plain_implied_vol(OptionType type, double price, double spot, double strike,
                                        double years, double rate, double yield) {
  // A NaN price or time fails the positive test, so it is refused here too.
  if (!(price > 0) || !(years > 0)) return std::nullopt;
  const auto at = [&](double sigma) {
    return bs_price(type, spot, strike, years, sigma, rate, yield);
  };
  // Prices outside the range reachable between sigma 0.0001 and 5.0, with 1e-12 slack, have no
  // answer.
  if (price < at(0.0001) - 1e-12 || price > at(5.0) + 1e-12) return std::nullopt;
  // Newton starts at 0.5 and takes at most 100 steps.
  double sigma = 0.5;
  for (int i = 0; i < 100; ++i) {
    const double diff = at(sigma) - price;
    if (std::fabs(diff) < 1e-8) return sigma;
    const double vega = option_greeks(type, spot, strike, years, sigma, rate, yield).vega;
    // A price curve this flat gives useless Newton steps, so control passes to bisection.
    if (vega < 1e-10) break;
    const double next = sigma - diff / vega;
    // A step that leaves the bracket or turns NaN also passes control to bisection.
    if (next < 0.0001 || next > 5.0 || std::isnan(next)) break;
    // A step under 1e-8 returns the new sigma without pricing it again.
    if (std::fabs(next - sigma) < 1e-8) return next;
    sigma = next;
  }
  double lo = 0.0001;
  double hi = 5.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = (hi + lo) * 0.5;
    const double f = at(mid) - price;
    if (std::fabs(f) < 1e-8) return mid;
    // Stopping on width can return mid before the price is within 1e-8.
    if (hi - lo < 1e-8) return mid;
    // The price rises with sigma, so a price above the target means mid is too high.
    if (f > 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return (lo + hi) * 0.5;
}

TEST(ImpliedVolTest, AnswersTheSameBitsAsThePlainSteps) {
  int compared = 0;
  for (const OptionType type : {kCall, kPut}) {
    for (double strike = 4500; strike <= 5500; strike += 20) {
      for (const double years : {20.0 / 1440 / 365, 200.0 / 1440 / 365, 3.0 / 365, 0.5}) {
        for (const double sigma : {0.08, 0.15, 0.6, 2.5}) {
          for (const double markup : {1.0, 1.01, 0.97}) {
            // The 1.01 and 0.97 markups plus 0.001 push some prices past the bracket, so both
            // solvers must also agree on giving no answer.
            const double price =
                bs_price(type, 5000, strike, years, sigma, 0.05, 0.01) * markup + 0.001;
            const std::optional<double> expected =
                plain_implied_vol(type, price, 5000, strike, years, 0.05, 0.01);
            const std::optional<double> solved =
                implied_vol(type, price, 5000, strike, years, 0.05, 0.01);
            ASSERT_EQ(solved, expected) << strike << " " << years << " " << sigma << " " << markup;
            // Only solved cases count, so the bound needs over 1000 real answers, not just
            // matching nullopts.
            compared += expected.has_value();
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

TEST(ImpliedVolTest, RoundTripOverAGrid) {
  const double moneyness[] = {0.7, 0.85, 0.95, 1.0, 1.05, 1.2, 1.5};
  const double years[] = {1.0 / 365 / 24, 1.0 / 365, 7.0 / 365, 0.25, 1, 3};
  const double sigmas[] = {0.05, 0.1, 0.2, 0.45, 0.8, 1.5, 3, 4.9};
  int solved = 0;
  for (const OptionType type : {kCall, kPut}) {
    for (const double m : moneyness) {
      for (const double t : years) {
        for (const double sigma : sigmas) {
          const double strike = 100 * m;
          const double price = bs_price(type, 100, strike, t, sigma, 0.04, 0.01);
          // Far out of the money the approximation can price at or below zero, which leaves no
          // volatility to recover.
          if (!(price > 0)) continue;
          SCOPED_TRACE(::testing::Message() << "K " << strike << " T " << t << " sigma " << sigma);
          const std::optional<double> solved_sigma =
              implied_vol(type, price, 100, strike, t, 0.04, 0.01);
          ASSERT_TRUE(solved_sigma);
          // Answers must stay inside the solver's bracket of 0.0001 to 5.0.
          EXPECT_GE(*solved_sigma, 0.0001);
          EXPECT_LE(*solved_sigma, 5.0);
          // Bisection may stop on the bracket's width (1e-8) before the price is within 1e-8,
          // leaving up to vega x half the width.
          const double vega = option_greeks(type, 100, strike, t, *solved_sigma, 0.04, 0.01).vega;
          EXPECT_NEAR(bs_price(type, 100, strike, t, *solved_sigma, 0.04, 0.01), price,
                      std::fmax(1e-8, vega * 5e-9));
          ++solved;
        }
      }
    }
  }
  EXPECT_GT(solved, 500);
}

}  // namespace
}  // namespace kestrune
