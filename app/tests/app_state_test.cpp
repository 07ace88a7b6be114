/*
 * Tests the shared application state. A new state points at its files without creating them, and
 * the data folder follows the XDG rules. A loaded chain's summary counts are derived from its
 * bars. Replacing the current chain leaves earlier holders of its snapshots with their data.
 */
#include "app/app_state.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/data_dir.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

TEST(AppState, StartsEmptyAndTouchesNothingOnDisk) {
  const fs::path dir = fs::temp_directory_path() / "kestrune-app-state-test" / "not-created";
  // The parent is removed first so the last check shows that making the state does not create it
  // again.
  fs::remove_all(dir.parent_path());
  auto state = make_app_state(dir);
  EXPECT_EQ(*state->data_dir, dir);
  EXPECT_EQ(state->strategy_store->path, dir / "strategies.json");
  EXPECT_EQ(state->settings_store->path, dir / "data-settings.json");
  EXPECT_FALSE(state->cancel_flag->load());
  // The endpoints used when none are passed.
  EXPECT_EQ(*state->endpoints, (Endpoints{.databento_base_url = "https://hist.databento.com",
                                          .terminal_v3_port = 25503,
                                          .terminal_v2_port = 25510}));
  EXPECT_FALSE(state->current_chain.read([](const auto& chain) { return chain.has_value(); }));
  EXPECT_FALSE(fs::exists(dir.parent_path()));
  // Endpoints passed in replace the defaults.
  EXPECT_EQ(make_app_state(dir, Endpoints{.databento_base_url = "http://127.0.0.1:9"})
                ->endpoints->databento_base_url,
            "http://127.0.0.1:9");
}

TEST(DataDir, FollowsTheXdgRules) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<fs::path> expected;
  };
  // A relative or empty XDG_DATA_HOME falls back to HOME/.local/share; a relative HOME, or none,
  // gives no folder.
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/it.tarvon.kestrune"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/it.tarvon.kestrune"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/it.tarvon.kestrune"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/it.tarvon.kestrune"},
      {{{"HOME", "home/u"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Answers like getenv over the case's map: null for a name it does not hold.
    auto lookup = [&c](const char* name) -> const char* {
      auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(data_dir_from_environment(lookup), c.expected);
  }
}

// A snapshot with one otherwise empty quote for each listed expiry.
ChainSnapshot bar(std::int32_t day, std::uint16_t minute, double spot,
                  std::initializer_list<std::int32_t> expiries) {
  ChainSnapshot snapshot;
  snapshot.day = day;
  snapshot.minute = minute;
  snapshot.spot = spot;
  for (std::int32_t expiry : expiries) snapshot.quotes.push_back({.expiry = expiry});
  return snapshot;
}

TEST(LoadedChain, CountsBarsQuotesAndDistinctExpiries) {
  LoadReport report{.pulled_from = Source{.vendor = Source::Vendor::databento},
                    .days_cached = 1,
                    .days_pulled = 2};
  // Two bars with 2 + 3 = 5 quotes over expiries 19723, 19724 and 19730, so 3 distinct ones; first
  // and last come from the bars' day and minute, spot from the last bar.
  LoadedChain chain = make_loaded_chain(
      "SPXW", "SPX",
      {bar(19723, 570, 4770.0, {19723, 19724}), bar(19723, 575, 4770.5, {19724, 19730, 19723})},
      report);
  const LoadedChainSummary& s = chain.summary;
  EXPECT_EQ(s.option_root, "SPXW");
  EXPECT_EQ(s.underlying, "SPX");
  EXPECT_EQ(s.bars, 2u);
  EXPECT_EQ(s.quotes, 5u);
  EXPECT_EQ(s.expiries, 3u);
  EXPECT_EQ(s.first, (Timestamp{19723, 570}));
  EXPECT_EQ(s.last, (Timestamp{19723, 575}));
  EXPECT_EQ(s.spot, 4770.5);
  EXPECT_EQ(s.source, report);
  EXPECT_EQ(chain.snapshots->size(), 2u);
}

TEST(LoadedChain, WithoutSnapshotsHasNoEndsAndNoSpot) {
  LoadedChain chain = make_loaded_chain("SPXW", "SPX", {}, {});
  EXPECT_EQ(chain.summary.bars, 0u);
  EXPECT_EQ(chain.summary.quotes, 0u);
  EXPECT_EQ(chain.summary.expiries, 0u);
  // With no bars, first, last and spot are all empty.
  EXPECT_FALSE(chain.summary.first || chain.summary.last || chain.summary.spot);
}

TEST(CurrentChain, ReplacingLeavesHoldersOfTheOldSnapshotsUntouched) {
  CurrentChain current;
  current.replace(make_loaded_chain("SPX", "SPX", {bar(1, 570, 10.0, {2})}, {}));
  // A copy of the shared snapshot list that outlives the chain holding it.
  SnapshotList held = current.read([](const auto& chain) { return chain->snapshots; });
  current.replace(make_loaded_chain("NDX", "NDX", {}, {}));
  // After the replace, held is the only owner left, and it still sees the old bar.
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(held->front().spot, 10.0);
  EXPECT_EQ(current.read([](const auto& chain) { return chain->summary.option_root; }), "NDX");
}

}  // namespace
}  // namespace kestrune
