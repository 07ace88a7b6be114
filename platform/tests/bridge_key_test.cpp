#include "platform/bridge_key.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(BridgeKey, IsSixtyFourHexDigitsAndNewEachTime) {
  const auto first = make_bridge_key();
  const auto second = make_bridge_key();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 64u);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*first, *second);
}

// GCC 12 sees an overlapping copy inside std::string's replace where none can be (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST(BridgeKey, OnlyTheSameKeyMatches) {
  const std::string key(64, 'a');
  struct Case {
    std::string offered;
    bool same;
  };
  const Case cases[] = {
      {key, true},
      {std::string(63, 'a') + "b", false},
      {"b" + std::string(63, 'a'), false},
      {std::string(63, 'a'), false},
      {key + "a", false},
      {"", false},
      {std::string(64, 'A'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_key(key, c.offered), c.same) << c.offered;
}
#pragma GCC diagnostic pop

}  // namespace
}  // namespace kestrune
