// Any strategy the writer can produce reads back equal, compact as an argument and pretty as
// file text.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "engine/strategy_json.hpp"
#include "engine/tests/strategy_print.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"

namespace kestrune {
namespace {

// All draws come from one seeded 64-bit Mersenne Twister, so a seed always yields the same case
// sequence and a failure can be replayed by its case number.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  // Members are drawn in a fixed order, so changing any draw shifts every later case for the seed.
  // A strategy gets 0 to 4 legs.
  StrategySpec strategy() {
    StrategySpec spec;
    spec.name = text();
    spec.underlying = text();
    const auto legs = below(5);
    for (std::uint32_t i = 0; i < legs; ++i) spec.legs.push_back(leg());
    spec.entry = {u32(), text(), frequency(), u32()};
    spec.exit = {maybe([&] { return f64(); }), maybe([&] { return f64(); }),
                 maybe([&] { return text(); }), maybe([&] { return u32(); }),
                 maybe([&] { return u32(); })};
    // Only one sizing member is written and read back, so the other is fixed at what comes back:
    // value 0 for contracts sizing and contracts 1 for percent sizing.
    spec.sizing = below(2) == 0 ? Sizing{SizingMode::contracts, u32(), 0}
                                : Sizing{SizingMode::percent_of_capital, 1, f64()};
    // Enumerations come from casting a small index: 0 to 2 for the margin model and 0 to 1 for
    // settlement.
    spec.config = {f64(),
                   f64(),
                   f64(),
                   f64(),
                   static_cast<MarginModel>(below(3)),
                   static_cast<Settlement>(below(2))};
    return spec;
  }

 private:
  // Draws uniformly from 0 to n-1. For n = 0, n - 1 wraps to the u32 maximum, so any 32-bit value
  // can come back.
  std::uint32_t below(std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_);
  }

  // A third of the draws land on the edges, 0 or 4294967295, a third are small counts under 100,
  // and the rest are any 32-bit value, so the reader sees both u32 limits often.
  std::uint32_t u32() {
    switch (below(3)) {
      case 0:
        return below(2) == 0 ? 0 : 4294967295u;
      case 1:
        return below(100);
      default:
        return static_cast<std::uint32_t>(random_());
    }
  }

  // Any finite double: random bit patterns (subnormals included) and everyday values.
  double f64() {
    for (;;) {
      // Half the draws reinterpret 64 random bits as a double, reaching subnormals and extreme
      // exponents. The other half divide a signed 32-bit integer by 100 for two-decimal values.
      // NaN and infinity are drawn again because they would be written as null.
      double x = below(2) == 0 ? std::bit_cast<double>(random_())
                               : static_cast<double>(static_cast<std::int32_t>(random_())) / 100;
      if (std::isfinite(x)) return x;
    }
  }

  template <class F>
  auto maybe(F make) -> std::optional<decltype(make())> {
    // One draw in three gives an absent value.
    if (below(3) == 0) return std::nullopt;
    return make();
  }

  EntryFrequency frequency() {
    const auto mode = static_cast<FrequencyMode>(below(3));
    // Only every_n_days carries a count; the other modes use 0, which is what reading a frequency
    // without a value gives.
    return {mode, mode == FrequencyMode::every_n_days ? u32() : 0};
  }

  LegSpec leg() {
    return {static_cast<OptionType>(below(2)), static_cast<Side>(below(2)), u32(),
            StrikeSelector{static_cast<StrikeMode>(below(3)), f64()}, maybe([&] { return u32(); })};
  }

  // Texts with quotes, escapes, control characters and multi-byte characters.
  std::string text() {
    // Each entry is one code point, appended as UTF-8 through append_utf8, so texts mix one- to
    // four-byte sequences.
    static constexpr char32_t kPool[] = {U'a',    U'Z',  U' ',  U'"',      U'\\',
                                         U'/',    U'\n', U'\t', U'\x01',   U'\x1f',
                                         U'\x7f', U'é',  U'€',  U'\u2028', U'\U0001F600'};
    std::string out;
    const auto length = below(12);
    for (std::uint32_t i = 0; i < length; ++i) append_utf8(out, kPool[below(std::size(kPool))]);
    return out;
  }

  // Encodes one code point as UTF-8: one byte below 0x80, two below 0x800, three below 0x10000,
  // otherwise four. For example, U+20AC takes three bytes: 0xE0|0x2 = E2, 0x80|((0x20AC>>6)&0x3F)
  // = 82, 0x80|(0x20AC&0x3F) = AC.
  static void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::mt19937_64 random_;
};

// Each case is checked two ways: the compact text is parsed and read in argument mode, and the
// pretty text goes through read_text. Failure messages carry the seed, the case number and the
// text that was written.
TEST(StrategySpecRoundTrip, RandomStrategiesReadBackEqual) {
  constexpr std::uint64_t kSeed = 20261213;
  Generator generate(kSeed);
  for (int i = 0; i < 2000; ++i) {
    const StrategySpec spec = generate.strategy();

    std::string compact;
    strategy_spec_json(spec, compact);
    auto value = json::parse(compact);
    ASSERT_TRUE(value) << compact;
    auto argument = strategy_spec_from_json(*value, json::Mode::argument);
    ASSERT_TRUE(argument) << argument.error().text() << "\n" << compact;
    ASSERT_EQ(*argument, spec) << "seed " << kSeed << " case " << i << "\n" << compact;

    std::string pretty;
    json::Writer writer(pretty, json::Layout::pretty);
    strategy_spec_json(spec, writer);
    auto text = json::read_text(pretty, strategy_spec_from_json);
    ASSERT_TRUE(text) << text.error().text() << "\n" << pretty;
    ASSERT_EQ(*text, spec) << "seed " << kSeed << " case " << i << "\n" << pretty;
  }
}

}  // namespace
}  // namespace kestrune
