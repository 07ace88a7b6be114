// Two processes change the library and the settings of one data folder at once, released by
// the same line, while a third reads both files throughout: every change that answered success
// is in the file, none that failed is, and no read sees an empty or partial file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "app/data_settings.hpp"
#include "app/library_file.hpp"
#include "app/tests/library_fixture.hpp"
#include "files/testing/line_process.hpp"
#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

constexpr int kSaves = 200;  // a process, so 400 in all

testing::LineProcess saved_files_writer(const fs::path& data_dir) {
  return testing::LineProcess({KESTRUNE_SAVED_FILES_WRITER, data_dir.string()});
}

struct Outcome {
  std::set<std::string> done;
  std::vector<std::string> failures;  // "NAME TEXT"
};

// The answers to one order, up to its "end".
void collect(testing::LineProcess& process, Outcome& outcome) {
  for (std::string line = process.answer(); line != "end"; line = process.answer()) {
    ASSERT_FALSE(line.empty()) << "the writer ended early";
    if (line.starts_with("ok ")) {
      outcome.done.insert(line.substr(3));
    } else {
      outcome.failures.push_back(line);
    }
  }
}

// Each process gets its order, then both answer in full.
void at_once(testing::LineProcess& first, std::string_view first_order,
             testing::LineProcess& second, std::string_view second_order, Outcome& outcome) {
  first.send(first_order);
  second.send(second_order);
  collect(first, outcome);
  collect(second, outcome);
}

std::set<std::string> names(std::string_view prefix, int from, int to) {
  std::set<std::string> all;
  for (int i = from; i < to; ++i) all.insert(std::string(prefix) + "-" + std::to_string(i));
  return all;
}

TEST(SavedFilesTwoProcesses, EveryAcknowledgedChangeLandsAndReadersSeeWholeFiles) {
  testing::TempFolder folder;
  const fs::path data = folder / "data";
  testing::LineProcess first = saved_files_writer(data);
  testing::LineProcess second = saved_files_writer(data);
  testing::LineProcess reader = saved_files_writer(data);
  reader.send("watch");

  Outcome saves;
  at_once(first, "save a " + std::to_string(kSaves), second, "save b " + std::to_string(kSaves),
          saves);
  Outcome deletes;
  Outcome more_saves;
  first.send("delete a " + std::to_string(kSaves / 2));
  second.send("save c " + std::to_string(kSaves / 2));
  collect(first, deletes);
  collect(second, more_saves);
  Outcome keys;
  at_once(first, "keys ka 40", second, "keys kb 40", keys);
  reader.send("stop");
  const std::string read_report = reader.answer();

  EXPECT_EQ(saves.failures, std::vector<std::string>{});
  EXPECT_EQ(deletes.failures, std::vector<std::string>{});
  EXPECT_EQ(more_saves.failures, std::vector<std::string>{});
  EXPECT_EQ(keys.failures, std::vector<std::string>{});
  EXPECT_TRUE(read_report.starts_with("reads ") && read_report.find(" bad 0 ") != std::string::npos)
      << read_report;

  const auto stored = strategy_file_reader(data / "strategies.json");
  ASSERT_TRUE(stored.has_value()) << stored.error().detail;
  const std::vector<std::string> listed = testing::names_of(*stored);
  const std::set<std::string> kept(listed.begin(), listed.end());
  std::set<std::string> expected = names("a", kSaves / 2, kSaves);
  expected.merge(names("b", 0, kSaves));
  expected.merge(names("c", 0, kSaves / 2));
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(listed.size(), kept.size());

  const auto settings = read_data_settings(data / "data-settings.json");
  ASSERT_TRUE(settings.has_value()) << settings.error().detail;
  struct stat info {};
  ASSERT_EQ(::stat((data / "data-settings.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  for (const auto& entry : fs::directory_iterator(data)) {
    EXPECT_EQ(entry.path().extension(), ".json") << entry.path();
  }
}

}  // namespace
}  // namespace kestrune
