#include "app/strategy_library.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/library_file.hpp"
#include "app/tests/library_fixture.hpp"
#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::compact_json;
using testing::file_text;
using testing::named;
using testing::names_of;
using testing::TempFolder;
using testing::write_text;
using Names = std::vector<std::string>;

class StrategyLibrary : public ::testing::Test {
 protected:
  StrategyLibrary() { store_.path = folder_ / "strategies.json"; }

  Names save(std::string name) {
    auto list = save_strategy_task(store_, named(std::move(name)));
    EXPECT_TRUE(list.has_value());
    return list ? names_of(*list) : Names{};
  }
  Names remove(std::string_view name) {
    auto list = delete_strategy_task(store_, name);
    EXPECT_TRUE(list.has_value());
    return list ? names_of(*list) : Names{};
  }
  Names listed() {
    auto list = saved_strategies_task(store_);
    EXPECT_TRUE(list.has_value());
    return list ? names_of(*list) : Names{};
  }
  // A file of these names in this order, as a hand edit would leave it.
  void hand_write(const Names& names) {
    std::vector<StrategySpec> list;
    for (const std::string& name : names) list.push_back(named(name));
    write_text(store_.path, strategy_file_text(list));
  }

  TempFolder folder_;
  StrategyStore store_;
};

TEST_F(StrategyLibrary, SaveTrimsReplacesAndSorts) {
  EXPECT_EQ(save("  Iron condor "), Names{"Iron condor"});
  EXPECT_EQ(save("alpha"), (Names{"Iron condor", "alpha"}));
  EXPECT_EQ(save("Zeta"), (Names{"Iron condor", "Zeta", "alpha"}));
  EXPECT_EQ(save("iron condor"), (Names{"Iron condor", "Zeta", "alpha", "iron condor"}));
  EXPECT_EQ(save("\u3000\u00a0Abc\t\n"),
            (Names{"Abc", "Iron condor", "Zeta", "alpha", "iron condor"}));
  EXPECT_EQ(save("Ab"), (Names{"Ab", "Abc", "Iron condor", "Zeta", "alpha", "iron condor"}));
  EXPECT_EQ(save("Éclair"),
            (Names{"Ab", "Abc", "Iron condor", "Zeta", "alpha", "iron condor", "Éclair"}));
  EXPECT_EQ(listed(),
            (Names{"Ab", "Abc", "Iron condor", "Zeta", "alpha", "iron condor", "Éclair"}));
}

TEST_F(StrategyLibrary, SaveReplacesTheWholeEntry) {
  save("Iron condor");
  StrategySpec changed = named("Iron condor ");
  changed.entry.max_concurrent = 7;
  const auto list = save_strategy_task(store_, changed);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 1u);
  changed.name = "Iron condor";
  EXPECT_EQ(list->front(), changed);
  EXPECT_EQ(*saved_strategies_task(store_), *list);
}

TEST_F(StrategyLibrary, SaveReplacesOnlyTheFirstOfEqualNames) {
  hand_write({"b", "a", "b"});
  StrategySpec changed = named("b");
  changed.entry.dte = 9;
  const auto list = save_strategy_task(store_, changed);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(names_of(*list), (Names{"a", "b", "b"}));
  EXPECT_EQ((*list)[1].entry.dte, 9u);  // the stable sort keeps the replaced first one first
  EXPECT_EQ((*list)[2].entry.dte, 0u);
}

TEST_F(StrategyLibrary, UnnamedIsRefusedWithoutReading) {
  write_text(store_.path, "not json");
  for (const char* name : {"", "   ", "\t\u00a0 \u2028"}) {
    const auto list = save_strategy_task(store_, named(name));
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error(), LibraryError::unnamed()) << name;
  }
  EXPECT_EQ(file_text(store_.path), "not json");
}

TEST_F(StrategyLibrary, DeleteMatchesExactlyAndKeepsTheOrder) {
  hand_write({"b", "Iron condor", "a", "", "Iron condor"});
  EXPECT_EQ(remove(" Iron condor"), (Names{"b", "Iron condor", "a", "", "Iron condor"}));
  EXPECT_EQ(remove("Iron condor"), (Names{"b", "a", ""}));
  EXPECT_EQ(remove(""), (Names{"b", "a"}));
  EXPECT_EQ(listed(), (Names{"b", "a"}));
}

TEST_F(StrategyLibrary, DeleteAlwaysRewrites) {
  EXPECT_EQ(remove("x"), Names{});
  EXPECT_EQ(file_text(store_.path), "[]");

  write_text(store_.path,
             "[" + testing::with_member_first(named("kept"), R"("notes":"hand")") + "]");
  EXPECT_EQ(remove("other"), Names{"kept"});
  EXPECT_EQ(file_text(store_.path), strategy_file_text({named("kept")}));
}

TEST_F(StrategyLibrary, ListingCreatesNothing) {
  EXPECT_EQ(listed(), Names{});
  EXPECT_FALSE(fs::exists(store_.path));
  hand_write({"z", "a"});
  EXPECT_EQ(listed(), (Names{"z", "a"}));
}

TEST_F(StrategyLibrary, MalformedFileIsNeverReplaced) {
  const std::string before = "[" + compact_json(named("x")) + "] trailing";
  write_text(store_.path, before);
  const auto saved = save_strategy_task(store_, named("y"));
  const auto deleted = delete_strategy_task(store_, "x");
  const auto listed = saved_strategies_task(store_);
  for (const auto* result : {&saved, &deleted, &listed}) {
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().kind, LibraryError::Kind::malformed);
    EXPECT_TRUE(result->error().detail.starts_with("trailing characters at line 1 column "))
        << result->error().detail;
  }
  EXPECT_EQ(file_text(store_.path), before);
  EXPECT_FALSE(fs::exists(folder_ / "strategies.saving"));
}

// GCC 12 sees an overlapping copy inside std::string's replace where none can be (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST_F(StrategyLibrary, ConcurrentSavesAndDeletesLoseNothing) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 8;
  std::atomic<bool> writing{true};
  std::atomic<int> bad_reads{0};
  std::thread reader([&] {
    while (writing.load()) {
      if (!saved_strategies_task(store_).has_value()) ++bad_reads;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const std::string name = "t" + std::to_string(t) + "-" + std::to_string(r);
        EXPECT_TRUE(save_strategy_task(store_, named(name)).has_value());
        if (r % 2 == 1) {
          EXPECT_TRUE(delete_strategy_task(store_, name).has_value());
        }
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  writing = false;
  reader.join();

  EXPECT_EQ(bad_reads.load(), 0);
  const Names names = listed();
  const std::multiset<std::string> got(names.begin(), names.end());
  std::multiset<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int r = 0; r < kRounds; r += 2)
      expected.insert("t" + std::to_string(t) + "-" + std::to_string(r));
  }
  EXPECT_EQ(got, expected);
}
#pragma GCC diagnostic pop

}  // namespace
}  // namespace kestrune
