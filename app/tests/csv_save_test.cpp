/*
 * Tests the CSV export: save_csv_via_dialog asks a dialog for a location and writes the text
 * there. It reports the chosen path as text with bad UTF-8 replaced, nullopt on a cancel, or an
 * error string, and saved_path_json turns that path into JSON. The scripted dialog replays queued
 * answers and records each request, so one push before each call drives one outcome.
 * MainLoopSaveDialog is driven through a hand-run loop: ask blocks on a worker thread, the show
 * callback runs only when the test runs the posted job, and answering the kept reply unblocks the
 * worker.
 */
#include "app/csv_save.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "app/lossy_utf8.hpp"
#include "app/main_loop_save_dialog.hpp"
#include "app/tests/scripted_save_dialog.hpp"
#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::Cancel;
using testing::Drop;
using testing::file_text;
using testing::ScriptedSaveDialog;
using testing::TempFolder;
using testing::write_text;

using Saved = std::expected<std::optional<std::string>, std::string>;

// Even a cancelled save records its request: the suggested name as given and exactly one filter,
// named CSV, for the csv extension.
TEST(CsvSave, RequestIsTheNameAndOneCsvFilter) {
  ScriptedSaveDialog dialog;
  dialog.push(Cancel{});
  // A cancel is not an error: the expected holds a value, and that value is nullopt.
  EXPECT_EQ(save_csv_via_dialog(dialog, "sweep.csv", "a\n"), Saved(std::nullopt));
  const SaveDialogRequest expected{"sweep.csv", {{"CSV", {"csv"}}}};
  EXPECT_EQ(dialog.requests(), std::vector<SaveDialogRequest>{expected});
}

TEST(CsvSave, Outcomes) {
  TempFolder folder;
  write_text(folder / "longer.csv", "a much longer old content\n");
  struct Case {
    const char* what;
    testing::ScriptedAnswer answer;
    Saved saved;
    std::optional<std::string> file;  // the content of the chosen path afterwards
  };
  const fs::path fresh = folder / "fresh.csv";
  const fs::path no_extension = folder / "plain";
  // Each case gets a fresh dialog with one answer; errors carry the system message, and a case
  // with an expected file also checks the bytes at the returned path.
  const std::vector<Case> cases = {
      {"new file", SaveLocation(fresh), Saved(fresh.string()), "x,y\n1,2\n"},
      {"truncates a longer file", SaveLocation(folder / "longer.csv"),
       Saved((folder / "longer.csv").string()), "x,y\n1,2\n"},
      {"no extension is added", SaveLocation(no_extension), Saved(no_extension.string()),
       "x,y\n1,2\n"},
      {"cancel", Cancel{}, Saved(std::nullopt), std::nullopt},
      {"not a local file", SaveLocation(NonLocalLocation{"sftp://host/x.csv"}),
       Saved(std::unexpected("URL is not a valid path")), std::nullopt},
      {"folder missing", SaveLocation(folder / "absent" / "x.csv"),
       Saved(std::unexpected("No such file or directory (os error 2)")), std::nullopt},
      {"a folder chosen", SaveLocation(folder.path()),
       Saved(std::unexpected("Is a directory (os error 21)")), std::nullopt},
  };
  for (const Case& c : cases) {
    ScriptedSaveDialog dialog;
    dialog.push(c.answer);
    EXPECT_EQ(save_csv_via_dialog(dialog, "trades.csv", "x,y\n1,2\n"), c.saved) << c.what;
    if (c.file) {
      // Only cases with an expected file reach here, and each of them expects a saved path, so the
      // empty fallback is never used.
      EXPECT_EQ(file_text(c.saved->value_or("")), *c.file) << c.what;
    }
  }
  // After all cases the folder holds only the three written files: failed saves and the cancel
  // create nothing, and "plain" got no extension added.
  const std::vector<std::string> left = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
  }();
  EXPECT_EQ(left, (std::vector<std::string>{"fresh.csv", "longer.csv", "plain"}));
}

TEST(CsvSave, DroppedRequestThrows) {
  ScriptedSaveDialog dialog;
  dialog.push(Drop{});
  // A Drop answer lets the reply go without answering; the waiting save surfaces that as
  // std::future_error, not as a cancel.
  EXPECT_THROW(save_csv_via_dialog(dialog, "stats.csv", ""), std::future_error);
}

TEST(CsvSave, PathTextIsMadeValidUtf8) {
  TempFolder folder;
  // The name holds bytes that are not valid UTF-8. The file is made under the raw bytes, while the
  // returned text has each bad part replaced by U+FFFD.
  const fs::path odd = folder / std::string("caf\xE9-\xE2\x82.csv");
  ScriptedSaveDialog dialog;
  dialog.push(SaveLocation(odd));
  const Saved saved = save_csv_via_dialog(dialog, "equity.csv", "t\n");
  ASSERT_TRUE(saved.has_value() && saved->has_value());
  EXPECT_EQ(**saved, folder.path().string() + "/caf\uFFFD-\uFFFD.csv");
  EXPECT_EQ(file_text(odd), "t\n");
}

// nullopt becomes JSON null; a path becomes a JSON string with quote, backslash and newline
// escaped and non-ASCII text left as it is.
TEST(SavedPathJson, NullOrEscapedText) {
  EXPECT_EQ(saved_path_json(std::nullopt), "null");
  EXPECT_EQ(saved_path_json("/home/u/ex\"port\\\n.csv"), R"("/home/u/ex\"port\\\n.csv")");
  EXPECT_EQ(saved_path_json("/tmp/é.csv"), "\"/tmp/é.csv\"");
}

// Each maximal subpart of an ill-formed sequence becomes one U+FFFD: a cut-off prefix, followed by
// another byte or not, gives one, while bytes that can start no valid sequence give one each.
TEST(LossyUtf8, MaximalSubpartsBecomeOneReplacement) {
  const struct {
    std::string_view bytes;
    std::string_view text;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80", "é✓😀"},
      {"a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {"\xE2\x82", "\uFFFD"},
      {"\xE2\x82x", "\uFFFDx"},
      {"\xF0\x9F\x98", "\uFFFD"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\x80\x80", "\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.bytes), c.text) << c.bytes;
}

// A main loop the test drives by hand.
class ManualLoop final : public HostPort {
 public:
  // The lock only guards the queue push; the notify follows its release, so the woken run_one does
  // not at once block on lock_.
  void post_to_main(std::move_only_function<void()> job) override {
    {
      std::lock_guard guard(lock_);
      jobs_.push_back(std::move(job));
    }
    posted_.notify_all();
  }
  // The main thread is the one that built the loop, because main_ is set at construction.
  bool on_main() const override { return std::this_thread::get_id() == main_; }

  // Waits for the next job and runs it here.
  void run_one() {
    std::unique_lock lock(lock_);
    posted_.wait(lock, [this] { return !jobs_.empty(); });
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // The lock is released before the job runs, so a job that posts, or a worker posting
    // meanwhile, does not deadlock on lock_.
    lock.unlock();
    job();
  }

 private:
  std::thread::id main_ = std::this_thread::get_id();
  std::mutex lock_;
  std::condition_variable posted_;
  std::deque<std::move_only_function<void()>> jobs_;
};

// Two workers block in ask at once; each run_one runs one posted show on the test thread, where
// the callback keeps the request and its reply.
TEST(MainLoopSaveDialog, AnswersComeFromTheMainThread) {
  ManualLoop loop;
  std::vector<SaveDialogRequest> shown;
  std::vector<SaveDialogReply> open;
  MainLoopSaveDialog dialog(loop, [&](const SaveDialogRequest& request, SaveDialogReply reply) {
    EXPECT_TRUE(loop.on_main());
    shown.push_back(request);
    open.push_back(std::move(reply));
  });
  // Two exports wait at once, each on its own dialog.
  auto first =
      std::async(std::launch::async, [&] { return dialog.ask(csv_save_request("trades.csv")); });
  auto second =
      std::async(std::launch::async, [&] { return dialog.ask(csv_save_request("sweep.csv")); });
  loop.run_one();
  loop.run_one();
  ASSERT_EQ(open.size(), 2u);
  // The two shows may be posted in either order, so the reply for sweep.csv is found by name
  // before answering.
  const std::size_t sweep_at = shown[0].suggested_name == "sweep.csv" ? 0 : 1;
  open[sweep_at].answer(std::nullopt);
  // Answers are matched by request, not by order: the trades.csv ask gets the location and the
  // sweep.csv ask gets the cancel.
  open[1 - sweep_at].answer(SaveLocation(fs::path("/tmp/t.csv")));
  EXPECT_EQ(first.get(), std::optional<SaveLocation>(fs::path("/tmp/t.csv")));
  EXPECT_EQ(second.get(), std::nullopt);
}

// The callback lets its reply go out of scope unanswered, so the waiting ask throws
// std::future_error. A later ask on the same dialog throws std::logic_error.
TEST(MainLoopSaveDialog, DroppedReplyEndsTheWait) {
  ManualLoop loop;
  MainLoopSaveDialog dialog(loop, [](const SaveDialogRequest&, SaveDialogReply) {});
  auto waiting =
      std::async(std::launch::async, [&] { return dialog.ask(csv_save_request("stats.csv")); });
  loop.run_one();
  EXPECT_THROW(waiting.get(), std::future_error);
  EXPECT_THROW(dialog.ask(csv_save_request("stats.csv")), std::logic_error);
}

}  // namespace
}  // namespace kestrune
