/*
 * Checks reading a synthetic market config from JSON in argument mode: every member is required,
 * the array form lists all fourteen in a fixed order, each member is checked against its own
 * integer or float type, and a config whose market would pass the size limit is refused with its
 * own message.
 */
#include "engine/synth_config_json.hpp"

#include <string>

#include <gtest/gtest.h>

#include "json/parse.hpp"

namespace kestrune {
namespace {

// Parses the text and reads it as a SynthConfig, keeping only the message of a read failure.
std::expected<SynthConfig, std::string> read_argument(const std::string& text) {
  const auto parsed = json::parse(text);
  EXPECT_TRUE(parsed) << text;
  auto read = synth_config_from_json(*parsed, json::Mode::argument);
  if (!read) return std::unexpected(read.error().message);
  return *read;
}

// The default market written out member by member, with one member replaced.
std::string config_with(const std::string& name, const std::string& value) {
  const std::pair<std::string, std::string> members[] = {
      {"start_date", "20000"},     {"sessions", "20"},
      {"bar_minutes", "5"},        {"start_spot", "5000.0"},
      {"annual_vol", "0.16"},      {"implied_vol", "0.18"},
      {"strike_step", "25"},       {"strikes_each_side", "20"},
      {"expiries_ahead", "3"},     {"spread_pct", "0.04"},
      {"min_half_spread", "0.05"}, {"rate", "0.04"},
      {"dividend_yield", "0"},     {"seed", "42"}};
  std::string text = "{";
  for (const auto& [member, default_value] : members) {
    // An empty replacement leaves the member out, which is how the missing-field rows are built.
    if (member == name && value.empty()) continue;
    // A comma goes before each member once the text holds more than its opening brace.
    if (text.size() > 1) text += ',';
    text += '"' + member + "\":" + (member == name ? value : default_value);
  }
  return text + "}";
}

TEST(SynthConfigFromJson, AllMembersGiven) {
  // An empty name replaces nothing, so this is the default config written out in full.
  EXPECT_EQ(read_argument(config_with("", "")), SynthConfig{});
  SynthConfig seeded;
  seeded.seed = 18446744073709551615u;
  EXPECT_EQ(read_argument(config_with("seed", "18446744073709551615")), seeded);
  SynthConfig early;
  early.start_date = -5;
  EXPECT_EQ(read_argument(config_with("start_date", "-5")), early);
  EXPECT_EQ(read_argument("[20000,20,5,5000.0,0.16,0.18,25,20,3,0.04,0.05,0.04,0,42]"),
            SynthConfig{});
}

// Well-typed but huge counts of sessions or strikes per side are refused with the size-limit
// message rather than a type error.
TEST(SynthConfigFromJson, Refusals) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"{}", "missing field `start_date`"},
      {"null", "invalid type: null, expected struct SynthConfig"},
      {config_with("rate", ""), "missing field `rate`"},
      {config_with("seed", ""), "missing field `seed`"},
      {config_with("bar_minutes", "65536"), "invalid value: integer `65536`, expected u16"},
      {config_with("sessions", "20.0"), "invalid type: floating point `20.0`, expected u64"},
      {config_with("annual_vol", "null"), "invalid type: null, expected f64"},
      {"[20000,20,5,5000.0,0.16,0.18,25,20,3,0.04,0.05,0.04,0]",
       "invalid length 13, expected struct SynthConfig with 14 elements"},
      {config_with("sessions", "100000000"),
       "synthetic market exceeds 50000000 quotes or snapshots"},
      {config_with("strikes_each_side", "9223372036854775807"),
       "synthetic market exceeds 50000000 quotes or snapshots"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_argument(c.text), std::unexpected(c.error)) << c.text;
  }
}

}  // namespace
}  // namespace kestrune
