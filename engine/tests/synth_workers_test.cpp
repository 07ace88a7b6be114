// Generation shared out over workers must give the market the one-thread generator gave, bit
// for bit. The digests were taken from the one-thread generator before its bars were priced in
// parallel, so a change of the arithmetic or of the draw order shows up here.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/synth.hpp"

namespace kestrune {
namespace {

// FNV-1a over the bits of every member of every snapshot and quote.
struct MarketDigest {
  std::uint64_t hash = 0xcbf29ce484222325ULL;

  void add(std::uint64_t value) {
    for (int byte = 0; byte < 8; ++byte) {
      hash ^= (value >> (8 * byte)) & 0xff;
      hash *= 0x100000001b3ULL;
    }
  }
  void add(double value) { add(std::bit_cast<std::uint64_t>(value)); }
};

std::uint64_t digest(const std::vector<ChainSnapshot>& market) {
  MarketDigest digest;
  digest.add(std::uint64_t{market.size()});
  for (const ChainSnapshot& snapshot : market) {
    digest.add(std::uint64_t{snapshot.quotes.size()});
    digest.add(std::uint64_t{static_cast<std::uint32_t>(snapshot.day)});
    digest.add(std::uint64_t{snapshot.minute});
    digest.add(snapshot.spot);
    digest.add(snapshot.rate);
    digest.add(snapshot.dividend_yield);
    for (const OptionQuote& quote : snapshot.quotes) {
      digest.add(quote.strike);
      digest.add(quote.bid);
      digest.add(quote.ask);
      digest.add(std::uint64_t{static_cast<std::uint32_t>(quote.expiry)});
      digest.add(std::uint64_t{static_cast<std::uint8_t>(quote.right)});
    }
  }
  return digest.hash;
}

// The first snapshot or quote whose bits differ, or the empty text.
std::string first_difference(const std::vector<ChainSnapshot>& a,
                             const std::vector<ChainSnapshot>& b) {
  const auto same = [](double x, double y) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
  };
  if (a.size() != b.size()) return "snapshot count";
  for (std::size_t i = 0; i < a.size(); ++i) {
    const ChainSnapshot& x = a[i];
    const ChainSnapshot& y = b[i];
    if (x.day != y.day || x.minute != y.minute || !same(x.spot, y.spot) || !same(x.rate, y.rate) ||
        !same(x.dividend_yield, y.dividend_yield) || x.quotes.size() != y.quotes.size()) {
      return "snapshot " + std::to_string(i);
    }
    for (std::size_t q = 0; q < x.quotes.size(); ++q) {
      const OptionQuote& p = x.quotes[q];
      const OptionQuote& r = y.quotes[q];
      if (!same(p.strike, r.strike) || !same(p.bid, r.bid) || !same(p.ask, r.ask) ||
          p.expiry != r.expiry || p.right != r.right) {
        return "snapshot " + std::to_string(i) + " quote " + std::to_string(q);
      }
    }
  }
  return "";
}

struct Case {
  const char* name;
  SynthConfig config;
  std::size_t snapshots;
  std::uint64_t digest;
};

SynthConfig with(auto change) {
  SynthConfig config;
  change(config);
  return config;
}

TEST(SyntheticMarketWorkers, SameBitsAsTheOneThreadGenerator) {
  const Case cases[] = {
      {"default", SynthConfig{}, 1580, 0xa0d7046c2f1288c5},
      {"one-minute bars", with([](SynthConfig& c) {
         c.sessions = 3;
         c.bar_minutes = 1;
         c.strikes_each_side = 10;
       }),
       1173, 0xf71ba1bee081ce88},
      {"many strikes", with([](SynthConfig& c) {
         c.sessions = 2;
         c.bar_minutes = 30;
         c.strikes_each_side = 400;
         c.strike_step = 5;
       }),
       28, 0xc5bd7b153aa322d3},
      {"Saturday start, intrinsic prices", with([](SynthConfig& c) {
         c.start_date = 20001;
         c.sessions = 4;
         c.bar_minutes = 600;
         c.implied_vol = 0;
       }),
       8, 0x3a185e67ce340c9d},
      {"low spot, wide moves, expiries thinning out", with([](SynthConfig& c) {
         c.sessions = 5;
         c.expiries_ahead = 10;
         c.seed = 7;
         c.annual_vol = 0.6;
         c.start_spot = 300;
       }),
       395, 0x762c6dbdb9e4c2d0},
  };
  for (const Case& c : cases) {
    const std::vector<ChainSnapshot> one = generate_synthetic_market(c.config, 1);
    EXPECT_EQ(one.size(), c.snapshots) << c.name;
    EXPECT_EQ(digest(one), c.digest) << c.name;
    for (std::size_t workers : {std::size_t{2}, std::size_t{0}}) {
      EXPECT_EQ(first_difference(generate_synthetic_market(c.config, workers), one), "")
          << c.name << ", " << workers << " workers";
    }
  }
}

TEST(SyntheticMarketWorkers, NoSessionsAndNoQuotes) {
  const SynthConfig no_sessions = with([](SynthConfig& c) { c.sessions = 0; });
  EXPECT_TRUE(generate_synthetic_market(no_sessions, 0).empty());
  const SynthConfig no_strikes = with([](SynthConfig& c) {
    c.sessions = 2;
    c.strike_step = 0;
  });
  const std::vector<ChainSnapshot> market = generate_synthetic_market(no_strikes, 0);
  ASSERT_EQ(market.size(), 158u);
  for (const ChainSnapshot& snapshot : market) EXPECT_TRUE(snapshot.quotes.empty());
  EXPECT_EQ(first_difference(market, generate_synthetic_market(no_strikes, 1)), "");
}

}  // namespace
}  // namespace kestrune
