/*
 * Checks the timeseries request body: one golden body for a definition request, then the symbols
 * value alone, to show that each byte outside the unreserved set is percent-encoded individually.
 */
#include "databento/timeseries_form.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// 2024-01-02T05:00:00Z in UTC seconds, as the golden body shows; the second constant is one day
// later.
constexpr std::int64_t kJan2At0500 = 1704171600;
constexpr std::int64_t kJan3At0500 = kJan2At0500 + 86400;

TEST(DatabentoForm, GoldenDefinitionBody) {
  EXPECT_EQ(timeseries_form({"OPRA.PILLAR", "SPXW", "definition", kJan2At0500, kJan3At0500}),
            "dataset=OPRA.PILLAR&symbols=SPXW.OPT&stype_in=parent&stype_out=instrument_id"
            "&schema=definition&start=2024-01-02T05%3A00%3A00Z&end=2024-01-03T05%3A00%3A00Z"
            "&encoding=json&compression=zstd");
}

TEST(DatabentoForm, ValuesArePercentEncodedByteByByte) {
  // Pulls the value that follows "symbols=" (8 characters) up to the next raw '&'. Since '&'
  // inside a value is encoded, that '&' always ends the field.
  const auto symbols = [](std::string_view root) {
    const std::string form = timeseries_form({"D", root, "cbbo-1m", 0, 1});
    const std::size_t from = form.find("symbols=") + 8;
    return form.substr(from, form.find('&', from) - from);
  };
  EXPECT_EQ(symbols("SP X"), "SP%20X.OPT");
  EXPECT_EQ(symbols("A&B=C"), "A%26B%3DC.OPT");
  EXPECT_EQ(symbols("a-z_0.9~"), "a-z_0.9~.OPT");
  EXPECT_EQ(symbols("+/%?#"), "%2B%2F%25%3F%23.OPT");
  // Bytes above 0x7F are encoded one at a time, with no check that they form valid UTF-8.
  EXPECT_EQ(symbols("\xC3\xA9\x7F"), "%C3%A9%7F.OPT");
  // Embedded NUL and newline bytes are kept and encoded, so the view's length matters, not a
  // terminator.
  EXPECT_EQ(symbols(std::string_view("\0\n", 2)), "%00%0A.OPT");
  EXPECT_EQ(symbols(""), ".OPT");
  EXPECT_NE(timeseries_form({"D", "X", "cbbo-1m", 0, 1}).find("&schema=cbbo-1m&"),
            std::string::npos);
}

}  // namespace
}  // namespace kestrune
