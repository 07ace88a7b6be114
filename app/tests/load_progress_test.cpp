/*
 * Checks that load_progress_json sends one compact object with days_done, days_total and date in
 * that order, including each integer type's extreme values, and that an exception thrown by the
 * channel's sink is swallowed.
 */
#include "app/load_progress.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/tests/recording_channel.hpp"

namespace kestrune {
namespace {

TEST(LoadProgress, SendsOneCompactObjectWithItsMembersInOrder) {
  testing::RecordingChannel recorded;
  load_progress_json(recorded.channel(), {3, 10, 19725});
  // The largest uint64 and the smallest int32 must print exactly, with no wrap or sign loss.
  load_progress_json(recorded.channel(), {0, 18446744073709551615u, -2147483647 - 1});
  EXPECT_EQ(recorded.texts(),
            (std::vector<std::string>{
                R"({"days_done":3,"days_total":10,"date":19725})",
                R"({"days_done":0,"days_total":18446744073709551615,"date":-2147483648})",
            }));
}

TEST(LoadProgress, ASinkThatThrowsIsIgnored) {
  const Channel refusing(1, [](std::string) { throw std::runtime_error("page gone"); });
  EXPECT_NO_THROW(load_progress_json(refusing, {1, 2, 3}));
}

}  // namespace
}  // namespace kestrune
