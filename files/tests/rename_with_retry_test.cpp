/*
 * Tests rename_with_retry in two ways. First, through an injected move and sleep: Script replays a
 * list of error codes and records every pause, which pins down the retry schedule. Second, against
 * real files: this checks that an existing target is overwritten and that a missing source reports
 * not-found.
 */
#include "files/rename_with_retry.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

struct Script {
  std::vector<std::error_code> answers;  // one per attempt; past the end every move succeeds
  int attempts = 0;
  std::vector<milliseconds> sleeps;

  std::expected<void, std::error_code> run() {
    return rename_with_retry(
        "from", "to",
        [this](const fs::path&, const fs::path&) {
          // The counter is bumped before the check, so attempts counts every call, including the
          // one that finally succeeds.
          const auto at = static_cast<std::size_t>(attempts++);
          return at < answers.size() ? answers[at] : std::error_code();
        },
        [this](milliseconds slept) { sleeps.push_back(slept); });
  }
};

const std::error_code kBusy = std::make_error_code(std::errc::device_or_resource_busy);
const std::error_code kDenied = std::make_error_code(std::errc::permission_denied);
const std::error_code kNotFound = std::make_error_code(std::errc::no_such_file_or_directory);

// The cases expect pauses that grow by 50 ms each time (50, 100, 150, 200). After the fifth
// failing attempt its error is returned with no further sleep. A not-found answer ends the retries
// at once, even after an earlier busy one.
TEST(RenameWithRetry, AttemptsAndSleepsFollowTheSchedule) {
  struct Case {
    const char* what;
    std::vector<std::error_code> answers;
    int attempts;
    std::vector<milliseconds> sleeps;
    // The error the call should return, or an empty code when the call should succeed.
    std::error_code answered;
  };
  const std::vector<Case> cases = {
      {"first move succeeds", {}, 1, {}, {}},
      {"held for two attempts", {kBusy, kBusy}, 3, {milliseconds(50), milliseconds(100)}, {}},
      {"missing source answers at once", {kNotFound}, 1, {}, kNotFound},
      {"missing after a retry", {kBusy, kNotFound}, 2, {milliseconds(50)}, kNotFound},
      {"held throughout: the fifth error",
       {kBusy, kBusy, kBusy, kBusy, kDenied},
       5,
       {milliseconds(50), milliseconds(100), milliseconds(150), milliseconds(200)},
       kDenied},
  };
  for (const Case& c : cases) {
    Script script{.answers = c.answers, .attempts = 0, .sleeps = {}};
    const auto result = script.run();
    EXPECT_EQ(script.attempts, c.attempts) << c.what;
    EXPECT_EQ(script.sleeps, c.sleeps) << c.what;
    // An empty error_code converts to false, so an empty code selects the success branch.
    if (c.answered) {
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error(), c.answered) << c.what;
    } else {
      EXPECT_TRUE(result.has_value()) << c.what;
    }
  }
}

TEST(RenameWithRetry, ReplacesTheTargetOnDisk) {
  testing::TempFolder folder;
  testing::write_text(folder / "a.saving", "new");
  testing::write_text(folder / "a.json", "old");
  // The real move must overwrite an existing target rather than refuse it.
  ASSERT_TRUE(rename_with_retry(folder / "a.saving", folder / "a.json").has_value());
  EXPECT_EQ(testing::file_text(folder / "a.json"), "new");
  EXPECT_FALSE(fs::exists(folder / "a.saving"));
}

TEST(RenameWithRetry, MissingSourceIsNotFound) {
  testing::TempFolder folder;
  const auto result = rename_with_retry(folder / "absent", folder / "target");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace kestrune
