/*
 * Tests the dialog handler that testhost_save_answer builds from the options. The handler is
 * driven as the app drives it: with a request from csv_save_request and a reply that wraps a
 * promise.
 */
#include "platform/testhost_save_dialog.hpp"

#include <gtest/gtest.h>

#include <future>

#include "app/csv_save.hpp"

namespace kestrune {
namespace {

// The reply fulfils the promise; get blocks until the handler has answered.
std::optional<SaveLocation> answer_of(const TesthostOptions& options, std::string_view name) {
  std::promise<std::optional<SaveLocation>> promise;
  auto answer = promise.get_future();
  testhost_save_answer(options)(csv_save_request(name), SaveDialogReply(std::move(promise)));
  return answer.get();
}

TEST(TesthostSaveDialog, AnswersFromTheOptions) {
  TesthostOptions to_dir{.data_dir = "/d", .port = 0, .save_dir = "/out", .save_cancel = false};
  EXPECT_EQ(answer_of(to_dir, "trades.csv"),
            SaveLocation(std::filesystem::path("/out/trades.csv")));
  TesthostOptions cancel{
      .data_dir = "/d", .port = 0, .save_dir = std::nullopt, .save_cancel = true};
  EXPECT_EQ(answer_of(cancel, "sweep.csv"), std::nullopt);
  TesthostOptions neither{
      .data_dir = "/d", .port = 0, .save_dir = std::nullopt, .save_cancel = false};
  // Neither a save folder nor --save-cancel gives no location, the same as a cancel.
  EXPECT_EQ(answer_of(neither, "stats.csv"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
