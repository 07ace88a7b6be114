// Saves and clears racing on one settings file (built also under the thread sanitizer): every
// read sees a whole file, and the file ends as one of the writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/data_settings.hpp"
#include "app/databento_key_check.hpp"
#include "app/tests/key_check_service.hpp"
#include "databento/testing/fake_databento_server.hpp"
#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

// Six writers each make 25 saves or clears on one file while a reader loops; any failed read or
// write is counted, and none may fail.
TEST(DataSettingsConcurrency, SavesClearsAndReadsLeaveAParseableFile) {
  testing::TempFolder folder;
  SettingsStore store{folder / "data" / "data-settings.json", {}};
  constexpr int kWriters = 6;
  constexpr int kRounds = 25;

  std::atomic<bool> writing{true};
  std::atomic<int> failures{0};
  std::thread reader([&] {
    while (writing.load()) {
      if (!read_data_settings(store.path)) failures.fetch_add(1);
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        // A clear falls on every third step of w + round: writer 0 clears at rounds 0, 3, 6, and
        // writer 1 at rounds 2, 5, 8.
        const bool clear = (w + round) % 3 == 0;
        const std::string key = "key-" + std::to_string(w);
        auto written = clear ? settings_file_writer(store, std::nullopt, false)
                             : settings_file_writer(store, key, w % 2 == 0);
        if (!written) failures.fetch_add(1);
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  // The reader stops only after every writer has joined, so it reads for the whole run.
  writing.store(false);
  reader.join();

  EXPECT_EQ(failures.load(), 0);
  auto last = read_data_settings(store.path);
  ASSERT_TRUE(last.has_value());
  // The last key names its writer by its final digit, which works while there are fewer than ten
  // writers. For "key-4", w = 4, and that writer stored the flag as 4 % 2 == 0, true. A clear
  // leaves no key and a false flag.
  if (last->databento_key) {
    const int w = last->databento_key->back() - '0';
    EXPECT_EQ(*last->databento_key, "key-" + std::to_string(w));
    EXPECT_EQ(last->databento_serves_opra, w % 2 == 0);
  } else {
    EXPECT_FALSE(last->databento_serves_opra);
  }
}

// Whole commands: each save checks its own key with the service before it writes, so clears
// and the other save land between its check and its write.
TEST(DataSettingsConcurrency, KeyChecksAndClearsLeaveOneOfTheWrites) {
  testing::TempFolder folder;
  SettingsStore store{folder / "data" / "data-settings.json", {}};
  FakeDatabentoServer opra(testing::key_check_service(FakeDatasets::listed, "key-opra"));
  FakeDatabentoServer other(testing::key_check_service(FakeDatasets::without_opra, "key-other"));
  constexpr int kRounds = 8;

  std::atomic<bool> writing{true};
  std::atomic<int> failures{0};
  std::thread reader([&] {
    while (writing.load()) {
      if (!read_data_settings(store.path)) failures.fetch_add(1);
    }
  });
  // Each save thread checks its key against its own fake service before writing, and every round
  // must return the view that service implies. The key is set both times, and the flag follows
  // which dataset list that service answers with.
  const auto saves = [&](std::string key, std::string base_url, DataSettingsView expected) {
    return std::thread([&, key, base_url, expected] {
      for (int round = 0; round < kRounds; ++round) {
        auto view = databento_key_check_task(key, base_url, store);
        if (!view || *view != expected) failures.fetch_add(1);
      }
    });
  };
  std::vector<std::thread> writers;
  writers.push_back(saves("key-opra", opra.base_url(), {true, true}));
  // The spaces around this key are trimmed before the check and the write, so the stored key is
  // "key-other".
  writers.push_back(saves(" key-other ", other.base_url(), {true, false}));
  writers.emplace_back([&] {
    for (int round = 0; round < kRounds; ++round) {
      if (!clear_databento_key_task(store)) failures.fetch_add(1);
    }
  });
  for (std::thread& writer : writers) writer.join();
  writing.store(false);
  reader.join();

  EXPECT_EQ(failures.load(), 0);
  auto last = read_data_settings(store.path);
  ASSERT_TRUE(last.has_value());
  // The final file must equal one whole write: a saved key with its own flag, or the cleared
  // default.
  const DataSettings writes[] = {{"key-opra", true}, {"key-other", false}, {}};
  EXPECT_NE(std::ranges::find(writes, *last), std::end(writes));
}

}  // namespace
}  // namespace kestrune
