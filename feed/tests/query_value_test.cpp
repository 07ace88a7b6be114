/*
 * Checks the percent-encoding that append_query_value adds after text already in the buffer, and
 * which strings has_control_character flags. Each case is a table row. A failed row prints its
 * expected encoding or its value, so the message names the row.
 */
#include "feed/query_value.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {

// Letters, digits and "-._~" pass unchanged. Every other byte becomes "%" and two upper-case hex
// digits, including a NUL byte, "%" itself and each byte of a multi-byte UTF-8 character ("Ä" is
// C3 84, so it becomes "%C3%84").
TEST(QueryValue, UnreservedStaysAndEveryOtherByteIsEncoded) {
  struct Case {
    std::string value;
    std::string encoded;
  };
  const std::vector<Case> cases = {
      {"SPXW", "SPXW"},
      {"spx-1.a_b~", "spx-1.a_b~"},
      {"", ""},
      {"SPX&symbol=QQQ", "SPX%26symbol%3DQQQ"},
      {"BRK B", "BRK%20B"},
      {"BRK/B", "BRK%2FB"},
      {"A#B", "A%23B"},
      {"100%", "100%25"},
      {"A+B", "A%2BB"},
      {"Ä", "%C3%84"},
      {"a?b", "a%3Fb"},
      {std::string("A\0B", 3), "A%00B"},
      {"\x7F\xFF", "%7F%FF"},
  };
  for (const Case& c : cases) {
    std::string out = "symbol=";
    append_query_value(out, c.value);
    EXPECT_EQ(out, "symbol=" + c.encoded) << c.encoded;
  }
}

// C0 controls and DEL count as control characters. So do the two-byte UTF-8 forms C2 80 to C2 9F;
// C2 A0 does not. A C2 with no byte after it is not counted.
TEST(QueryValue, ControlCharacters) {
  struct Case {
    std::string value;
    bool control;
  };
  const std::vector<Case> cases = {
      {"SPX", false},
      {"BRK B", false},
      {"Ä€", false},
      {"\xC2\xA0", false},  // no-break space: not a control character
      {std::string("A\0B", 3), true},
      {"A\nB", true},
      {"\t", true},
      {"\x1F", true},
      {"A\x7F", true},
      {"A\xC2\x85", true},  // U+0085, next line
      {"\xC2\x9F", true},
      {"\xC2", false},  // a lone lead byte ends the text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_control_character(c.value), c.control) << ::testing::PrintToString(c.value);
  }
}

}  // namespace
}  // namespace kestrune
