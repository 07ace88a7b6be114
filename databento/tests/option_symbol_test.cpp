/*
 * Tests parse_option_symbol on OSI symbols. After trimming, a symbol must be a root of at least
 * one byte, six digits of YYMMDD, C or P in either case, and eight digits of strike in
 * thousandths. Anything else reads as nullopt.
 */
#include "databento/option_symbol.hpp"

#include <gtest/gtest.h>

#include "engine/civil_date.hpp"

namespace kestrune {
namespace {

TEST(DatabentoOptionSymbol, ReadsTheOsiForm) {
  // The expected expiry is in days, as days_from_civil gives them.
  const auto jan19 = static_cast<std::int32_t>(days_from_civil(2024, 1, 19));
  const struct {
    const char* symbol;
    std::optional<OptionSymbol> parsed;
  } cases[] = {
      {"SPXW  240119C04750000", OptionSymbol{"SPXW", jan19, OptionType::call, 4750.0}},
      {"SPXW  240119p04750500", OptionSymbol{"SPXW", jan19, OptionType::put, 4750.5}},
      {" SPX   240119c00000001\t", OptionSymbol{"SPX", jan19, OptionType::call, 0.001}},
      {"X240119P99999999", OptionSymbol{"X", jan19, OptionType::put, 99999.999}},
      {" 240119P04750000", std::nullopt},  // trimmed to 15 bytes
      {"      240119P04750000", std::nullopt},
      {"SPXW  240231C04750000",
       OptionSymbol{"SPXW", static_cast<std::int32_t>(days_from_civil(2024, 3, 2)),
                    OptionType::call, 4750.0}},
      {"SPXW  991231C04750000",
       OptionSymbol{"SPXW", static_cast<std::int32_t>(days_from_civil(2099, 12, 31)),
                    OptionType::call, 4750.0}},
      {"SPXW  240119X04750000", std::nullopt},
      {"SPXW  241319C04750000", std::nullopt},
      {"SPXW  240019C04750000", std::nullopt},
      {"SPXW  240100C04750000", std::nullopt},
      {"SPXW  240132C04750000", std::nullopt},
      {"SPXW  2401a9C04750000", std::nullopt},
      {"SPXW  240119C0475000x", std::nullopt},
      {"SPXW  240119C+4750000", std::nullopt},
      {"\xC3\xA9  240119C04750000", std::nullopt},
      {"240119C04750000", std::nullopt},
      {"", std::nullopt},
  };
  // Notable cases: month 13, month 0, day 0 and day 32 fail, but 2024-02-31 rolls over to March 2.
  // Year 99 is 2099, a non-ASCII root is refused, and 04750500 is 4750.5.
  for (const auto& c : cases) EXPECT_EQ(parse_option_symbol(c.symbol), c.parsed) << c.symbol;
}

}  // namespace
}  // namespace kestrune
