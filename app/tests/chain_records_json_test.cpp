#include <gtest/gtest.h>

#include <string>

#include "app/chain_request_json.hpp"
#include "app/loaded_chain_json.hpp"
#include "app/series_json.hpp"
#include "app/source_json.hpp"
#include "app/tests/json_check.hpp"

namespace kestrune {
namespace {

using testing::parsed;

constexpr const char* kRequest =
    R"({"option_root":"SPXW","underlying":{"kind":"index","symbol":"SPX"},"start":19723,)"
    R"("end":19730,"interval_minutes":5,"max_dte":7,"session_start_minute":570,)"
    R"("session_end_minute":960,"rate":0.05,"dividend_yield":0.01})";

const ChainRequest kExpected{
    .option_root = "SPXW",
    .underlying = {.kind = Underlying::Kind::index, .symbol = "SPX"},
    .start = 19723,
    .end = 19730,
    .interval_minutes = 5,
    .max_dte = 7,
    .session_start_minute = 570,
    .session_end_minute = 960,
    .rate = 0.05,
    .dividend_yield = 0.01,
};

// The request text with one member's value replaced (or the member removed when `with` is null).
std::string request_with(const std::string& member, const char* with) {
  json::Value value = parsed(kRequest);
  json::Object& members = value.as_object();
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (it->name != member) continue;
    if (with == nullptr) {
      members.erase(it);
    } else {
      it->value = parsed(with);
    }
    break;
  }
  return json::to_text(value);
}

std::string chain_request_refusal(const std::string& text) {
  auto read = chain_request_from_json(parsed(text), json::Mode::argument);
  return read ? std::string("accepted") : read.error().message;
}

TEST(ChainRequestJson, ReadsTheObjectAndTheArrayForm) {
  auto read = chain_request_from_json(parsed(kRequest), json::Mode::argument);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, kExpected);

  auto array = chain_request_from_json(
      parsed(R"(["SPXW",{"kind":"index","symbol":"SPX"},19723,19730,5,7,570,960,0.05,0.01])"),
      json::Mode::argument);
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(*array, kExpected);

  auto rate_integer =
      chain_request_from_json(parsed(request_with("rate", "0")), json::Mode::argument);
  ASSERT_TRUE(rate_integer.has_value());
  EXPECT_EQ(rate_integer->rate, 0.0);

  auto extra = parsed(kRequest);
  extra.as_object().push_back({"note", json::Value(std::string("ignored"))});
  EXPECT_TRUE(chain_request_from_json(extra, json::Mode::argument).has_value());
}

TEST(ChainRequestJson, RefusesWithTheReadersTexts) {
  struct Case {
    std::string text;
    std::string refusal;
  };
  const Case cases[] = {
      {request_with("start", nullptr), "missing field `start`"},
      {request_with("interval_minutes", "5.0"), "invalid type: floating point `5.0`, expected u16"},
      {request_with("interval_minutes", "70000"), "invalid value: integer `70000`, expected u16"},
      {request_with("max_dte", "7.5"), "invalid type: floating point `7.5`, expected u32"},
      {request_with("max_dte", "-1"), "invalid value: integer `-1`, expected u32"},
      {request_with("start", "2147483648"), "invalid value: integer `2147483648`, expected i32"},
      {request_with("rate", "\"0.05\""), "invalid type: string \"0.05\", expected f64"},
      {request_with("option_root", "null"), "invalid type: null, expected a string"},
      {request_with("underlying", R"({"kind":"Index","symbol":"SPX"})"),
       "unknown variant `Index`, expected `index` or `stock`"},
      {request_with("underlying", R"({"kind":"stock"})"), "missing field `symbol`"},
      {request_with("underlying", R"({"symbol":"SPY"})"), "missing field `kind`"},
      {request_with("underlying", R"("SPX")"),
       "invalid type: string \"SPX\", expected adjacently tagged enum Underlying"},
      {"7", "invalid type: integer `7`, expected struct ChainRequest"},
      {R"(["SPXW"])", "invalid length 1, expected struct ChainRequest with 10 elements"},
  };
  for (const Case& c : cases) EXPECT_EQ(chain_request_refusal(c.text), c.refusal) << c.text;
}

TEST(ChainRequestJson, FileTextRefusesADuplicateMember) {
  auto read =
      json::read_text(R"({"kind":"stock","symbol":"SPY","symbol":"QQQ"})", underlying_from_json);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message, "duplicate field `symbol`");
}

TEST(SourceJson, ReadsEachVendor) {
  struct Case {
    const char* text;
    Source expected;
  };
  const Case cases[] = {
      {R"({"vendor":"cache"})", {.vendor = Source::Vendor::cache}},
      {R"({"vendor":"cache","version":"v3"})", {.vendor = Source::Vendor::cache}},
      {R"({"vendor":"databento"})", {.vendor = Source::Vendor::databento}},
      {R"({"vendor":"theta","version":"v2"})",
       {.vendor = Source::Vendor::theta, .version = TerminalVersion::v2}},
      {R"({"version":{"v3":null},"vendor":"theta"})",
       {.vendor = Source::Vendor::theta, .version = TerminalVersion::v3}},
      {R"(["theta","v3"])", {.vendor = Source::Vendor::theta, .version = TerminalVersion::v3}},
      {R"(["cache"])", {.vendor = Source::Vendor::cache}},
  };
  for (const Case& c : cases) {
    auto read = source_from_json(parsed(c.text), json::Mode::argument);
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
}

TEST(SourceJson, RefusesWithTheReadersTexts) {
  struct Case {
    const char* text;
    const char* refusal;
  };
  const Case cases[] = {
      {R"({"vendor":"theta"})", "missing field `version`"},
      {R"({"version":"v3"})", "missing field `vendor`"},
      {R"({"vendor":"polygon"})",
       "unknown variant `polygon`, expected one of `cache`, `theta`, `databento`"},
      {R"({"vendor":"theta","version":"v4"})", "unknown variant `v4`, expected `v2` or `v3`"},
      {R"({"vendor":7})", "invalid type: integer `7`, expected variant identifier"},
      {R"("cache")", "invalid type: string \"cache\", expected internally tagged enum Source"},
      {R"(["theta"])", "invalid length 0, expected struct variant Source::Theta with 1 element"},
      {R"([])", "invalid length 0, expected internally tagged enum Source"},
  };
  for (const Case& c : cases) {
    auto read = source_from_json(parsed(c.text), json::Mode::argument);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error().message, c.refusal) << c.text;
  }
}

TEST(SeriesKeyJson, ReadsBothMembersAndIgnoresOthers) {
  auto read = series_key_from_json(parsed(R"({"interval_minutes":5,"option_root":"SPXW","x":1})"),
                                   json::Mode::argument);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (SeriesKey{"SPXW", 5}));
  auto missing = series_key_from_json(parsed(R"({"option_root":"SPXW"})"), json::Mode::argument);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "missing field `interval_minutes`");
}

TEST(LoadedChainSummaryJson, WritesTheMembersInOrder) {
  LoadedChainSummary summary{
      .option_root = "SPXW",
      .underlying = "SPX",
      .bars = 2,
      .quotes = 6,
      .expiries = 3,
      .first = Timestamp{19723, 570},
      .last = Timestamp{19723, 575},
      .spot = 4770.5,
      .source = {.pulled_from = std::nullopt, .days_cached = 1, .days_pulled = 0},
  };
  EXPECT_EQ(loaded_chain_summary_json(summary),
            R"({"option_root":"SPXW","underlying":"SPX","bars":2,"quotes":6,"expiries":3,)"
            R"("first":{"date":19723,"minute_et":570},"last":{"date":19723,"minute_et":575},)"
            R"("spot":4770.5,"source":{"pulled_from":null,"days_cached":1,"days_pulled":0}})");

  LoadedChainSummary empty;
  empty.option_root = "SPXW";
  empty.underlying = "SPX";
  empty.source.pulled_from =
      Source{.vendor = Source::Vendor::theta, .version = TerminalVersion::v2};
  empty.source.days_pulled = 3;
  EXPECT_EQ(
      loaded_chain_summary_json(empty),
      R"({"option_root":"SPXW","underlying":"SPX","bars":0,"quotes":0,"expiries":0,)"
      R"("first":null,"last":null,"spot":null,)"
      R"("source":{"pulled_from":{"vendor":"theta","version":"v2"},"days_cached":0,"days_pulled":3}})");

  empty.spot = std::numeric_limits<double>::infinity();
  empty.source.pulled_from = Source{.vendor = Source::Vendor::databento};
  EXPECT_NE(loaded_chain_summary_json(empty).find(
                R"("spot":null,"source":{"pulled_from":{"vendor":"databento"})"),
            std::string::npos);
}

// GCC 12 at -O2 takes the strings of this initializer list for uninitialized where it destroys
// them: a false positive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(CacheUsageJson, WritesEverySeriesInTheGivenOrder) {
  EXPECT_EQ(cache_usage_json({}), "[]");
  std::vector<SeriesSummary> series{
      {.key = {"SPXW", 1},
       .underlying = "SPX",
       .days = 3,
       .trading_days = 2,
       .bars = 780,
       .quotes = 9000,
       .first = 19723,
       .last = 19724,
       .bytes = 123456},
      {.key = {"QQQ", 5},
       .underlying = "QQQ",
       .days = 2,
       .first = std::nullopt,
       .last = std::nullopt,
       .bytes = 800},
  };
  EXPECT_EQ(
      cache_usage_json(series),
      R"([{"key":{"option_root":"SPXW","interval_minutes":1},"underlying":"SPX","days":3,)"
      R"("trading_days":2,"bars":780,"quotes":9000,"first":19723,"last":19724,"bytes":123456},)"
      R"({"key":{"option_root":"QQQ","interval_minutes":5},"underlying":"QQQ","days":2,)"
      R"("trading_days":0,"bars":0,"quotes":0,"first":null,"last":null,"bytes":800}])");
}
#pragma GCC diagnostic pop

}  // namespace
}  // namespace kestrune
