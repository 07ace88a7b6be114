/*
 * Tests parse_semver and semver_precedence against the Semantic Versioning 2.0.0 rules, as used to
 * compare an offered version with the running one.
 */
#include "platform/updater/semver.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(SemVer, PrecedenceAgainstThisCopy) {
  struct Case {
    const char* offered;
    const char* current;
    int order;  // of offered against current: -1, 0, 1
  };
  // Build metadata is ignored. A prerelease sorts below its release. Numeric identifiers compare
  // as numbers (2 < 11) and below alphanumeric ones. A shorter prerelease sorts below a longer one
  // that starts the same way. The last pair uses 2^64 − 1, the largest number a part can hold.
  const Case cases[] = {
      {"1.0.7", "1.0.6", 1},
      {"1.0.6", "1.0.6", 0},
      {"1.0.5", "1.0.6", -1},
      {"1.0.10", "1.0.9", 1},
      {"1.1.0-beta", "1.0.6", 1},
      {"2.0.0", "1.99.99", 1},
      {"1.0.6+build.5", "1.0.6", 0},
      {"1.0.6-rc.1", "1.0.6", -1},
      {"1.0.7-rc.1", "1.0.6", 1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"1.0.0-rc.1+a", "1.0.0-rc.1+b", 0},
      {"18446744073709551615.0.0", "18446744073709551614.9.9", 1},
  };
  for (const Case& c : cases) {
    auto offered = parse_semver(c.offered);
    auto current = parse_semver(c.current);
    ASSERT_TRUE(offered && current) << c.offered << " " << c.current;
    const auto order = semver_precedence(*offered, *current);
    // Only the sign of the returned ordering is compared.
    EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order) << c.offered << " vs " << c.current;
    // Swapping the arguments must flip the sign; 0 <=> order is order reversed.
    EXPECT_EQ(semver_precedence(*current, *offered), 0 <=> order) << c.offered;
  }
}

TEST(SemVer, RefusesWhatIsNotAVersion) {
  // Refused: more or fewer than three parts, leading zeros in numbers and in numeric prerelease
  // identifiers, a prefix or whitespace, empty identifiers, characters outside [0-9A-Za-z-], and
  // 2^64, one past the largest part.
  for (const char* text :
       {"",           "1.0",        "1",      "1.0.7.1",     "01.0.7",
        "1.00.7",     "1.0.07",     "v1.0.7", " 1.0.7",      "1.0.7 ",
        "1.0.-7",     "1.0.7-",     "1.0.7+", "1.0.7-rc..1", "1.0.7-01",
        "1.0.7-rc_1", "1.0.7+b..1", "1..0",   "a.b.c",       "18446744073709551616.0.0",
        "1.0.7\n"}) {
    EXPECT_FALSE(parse_semver(text)) << '"' << text << '"';
  }
  // Leading zeros are allowed in build metadata and in alphanumeric identifiers such as "0a", and
  // a lone "0" is allowed.
  for (const char* text : {"0.0.0", "1.0.7-0", "1.0.7-0a", "1.0.7+001", "1.0.7-x-y.z+a-b"}) {
    EXPECT_TRUE(parse_semver(text)) << text;
  }
}

}  // namespace
}  // namespace kestrune
