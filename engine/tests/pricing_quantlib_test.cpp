// Agreement with QuantLib's exact normal distribution. The erf approximation errs by at most
// 1.5e-7, so every N differs from the exact one by at most 7.5e-8; each bound below is that
// error carried through the term of the formula that holds N, with a little rounding room.

#include <gtest/gtest.h>
#include <ql/pricingengines/blackcalculator.hpp>
#include <ql/pricingengines/blackformula.hpp>

#include <cmath>

#include "engine/pricing.hpp"

namespace kestrune {
namespace {

constexpr double kNormalError = 7.5e-8;

struct Market {
  double spot;
  double strike;
  double years;
  double sigma;
  double rate;
  double yield;
};

QuantLib::BlackCalculator reference(OptionType type, const Market& m) {
  const double forward = m.spot * std::exp((m.rate - m.yield) * m.years);
  return QuantLib::BlackCalculator(
      type == OptionType::call ? QuantLib::Option::Call : QuantLib::Option::Put, m.strike, forward,
      m.sigma * std::sqrt(m.years), std::exp(-m.rate * m.years));
}

template <typename Check>
void for_each_market(Check check) {
  for (const double spot : {50.0, 100.0, 5000.0}) {
    for (const double moneyness : {0.8, 0.95, 1.0, 1.05, 1.25}) {
      for (const double years : {1.0 / 365 / 24, 1.0 / 365, 0.1, 1.0, 5.0}) {
        for (const double sigma : {0.05, 0.2, 0.6, 1.5}) {
          for (const double rate : {-0.01, 0.0, 0.05}) {
            for (const double yield : {0.0, 0.03}) {
              for (const OptionType type : {OptionType::call, OptionType::put}) {
                check(type, Market{spot, spot * moneyness, years, sigma, rate, yield});
              }
            }
          }
        }
      }
    }
  }
}

std::string describe(OptionType type, const Market& m) {
  return ::testing::PrintToString(std::vector<double>{type == OptionType::call ? 0.0 : 1.0, m.spot,
                                                      m.strike, m.years, m.sigma, m.rate, m.yield});
}

TEST(PricingAgainstQuantLibTest, PricesAndGreeksAgreeWithinTheApproximationsBound) {
  for_each_market([](OptionType type, const Market& m) {
    SCOPED_TRACE(describe(type, m));
    const QuantLib::BlackCalculator ql = reference(type, m);
    const double dr = std::exp(-m.rate * m.years);
    const double dq = std::exp(-m.yield * m.years);
    const double price = bs_price(type, m.spot, m.strike, m.years, m.sigma, m.rate, m.yield);
    EXPECT_NEAR(price, ql.value(), 2e-7 * (m.spot + m.strike));

    const Greeks g = option_greeks(type, m.spot, m.strike, m.years, m.sigma, m.rate, m.yield);
    const double ql_gamma = ql.gamma(m.spot);
    const double ql_vega = ql.vega(m.years);
    const double ql_theta = ql.theta(m.spot, m.years);
    const double ql_rho = ql.rho(m.years);
    EXPECT_NEAR(g.delta, ql.delta(m.spot), 1.01 * kNormalError * dq + 1e-12);
    // Gamma and vega use the exact density, so only rounding separates them.
    EXPECT_NEAR(g.gamma, ql_gamma, 1e-9 * std::fabs(ql_gamma) + 1e-15);
    EXPECT_NEAR(g.vega, ql_vega, 1e-9 * std::fabs(ql_vega) + 1e-12);
    const double decay = 0.5 * m.sigma * m.sigma * m.spot * m.spot * ql_gamma;
    EXPECT_NEAR(g.theta, ql_theta,
                1.01 * kNormalError *
                        (std::fabs(m.rate) * m.strike * dr + std::fabs(m.yield) * m.spot * dq) +
                    1e-9 * (decay + std::fabs(ql_theta)) + 1e-12);
    EXPECT_NEAR(g.rho, ql_rho,
                1.01 * kNormalError * m.strike * m.years * dr + 1e-9 * std::fabs(ql_rho) + 1e-12);
  });
}

TEST(PricingAgainstQuantLibTest, ImpliedVolatilityAgreesWhereVegaIsMaterial) {
  int compared = 0;
  for_each_market([&compared](OptionType type, const Market& m) {
    const double vega =
        option_greeks(type, m.spot, m.strike, m.years, m.sigma, m.rate, m.yield).vega;
    // Far from the money the approximation's error dominates the price itself.
    if (vega < 0.01 * m.spot * std::sqrt(m.years)) return;
    SCOPED_TRACE(describe(type, m));
    const double price = bs_price(type, m.spot, m.strike, m.years, m.sigma, m.rate, m.yield);
    const std::optional<double> sigma =
        implied_vol(type, price, m.spot, m.strike, m.years, m.rate, m.yield);
    ASSERT_TRUE(sigma);
    const double forward = m.spot * std::exp((m.rate - m.yield) * m.years);
    const double std_dev = QuantLib::blackFormulaImpliedStdDev(
        type == OptionType::call ? QuantLib::Option::Call : QuantLib::Option::Put, m.strike,
        forward, price, std::exp(-m.rate * m.years), 0.0, m.sigma * std::sqrt(m.years), 1e-14,
        1000);
    const double ql_sigma = std_dev / std::sqrt(m.years);
    // A price error e moves the volatility by about e / vega.
    EXPECT_NEAR(*sigma, ql_sigma, 2e-7 * (m.spot + m.strike) / vega + 1e-7);
    ++compared;
  });
  EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace kestrune
