/*
 * Tests testhost_save_answer, which answers a save dialog from the command-line options rather
 * than from a person.
 */
#include "platform/testhost_save_answer.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(TesthostSaveAnswer, TheCommandLineAnswersEveryDialog) {
  const SaveDialogRequest request{"trades.csv", {{"CSV", {"csv"}}}};
  TesthostOptions options;
  options.data_dir = "/d";
  EXPECT_EQ(testhost_save_answer(options, request), std::nullopt);

  options.save_dir = "/out";
  // With a save folder, the answer is the suggested name inside it. With --save-cancel, or with
  // neither option, there is no location, as with a cancelled dialog.
  EXPECT_EQ(testhost_save_answer(options, request),
            SaveLocation(std::filesystem::path("/out/trades.csv")));

  options.save_dir.reset();
  options.save_cancel = true;
  EXPECT_EQ(testhost_save_answer(options, request), std::nullopt);
}

}  // namespace
}  // namespace kestrune
