#include "app/dataset_list.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(DatasetList, OpraPillarByteForByte) {
  struct Case {
    const char* body;
    bool serves_opra;
  };
  const Case cases[] = {
      {R"(["OPRA.PILLAR","XNAS.ITCH"])", true},
      {R"(["XNAS.ITCH", "OPRA.PILLAR"])", true},
      {R"(["XNAS.ITCH"])", false},
      {"[]", false},
      {R"(["opra.pillar"])", false},
      {R"(["OPRA.PILLAR "])", false},
      {" [\"OPRA.PILLAR\"]\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(dataset_list_serves_opra(c.body), c.serves_opra) << c.body;
}

TEST(DatasetList, AnythingButAnArrayOfTextsIsRefusedWithItsPosition) {
  struct Case {
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {R"({"x":1})", "invalid type: map, expected a sequence at line 1 column 0"},
      {R"(["a",1])", "invalid type: integer `1`, expected a string at line 1 column 6"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[] []", "trailing characters at line 1 column 4"},
      {"null", "invalid type: null, expected a sequence at line 1 column 4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dataset_list_serves_opra(c.body), std::unexpected(std::string(c.error))) << c.body;
  }
}

}  // namespace
}  // namespace kestrune
