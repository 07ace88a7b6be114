/*
 * Tests that load_chain and clear_cached_series refuse bad arguments and bad option roots without
 * side effects. Each run fills a data folder with a cached SPXW 5-minute series, records the
 * folder tree, calls through FakeHost, then checks the rejection, that the tree is unchanged and
 * that loaded_chain still answers null. The first test also raises the cancel flag before the call
 * to show that a refused call leaves it raised. The second test places sentinel files where each
 * bad root's path could resolve.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_error.hpp"
#include "app/tests/cache_fixture.hpp"
#include "app/tests/fake_host.hpp"
#include "app/tests/loader_fixture.hpp"

namespace kestrune {
namespace {

using testing::chain_request;
using testing::FakeHost;
using testing::fill_series;
using testing::kJan8;
using testing::market;
using testing::parsed;
using testing::Reply;
using testing::request_value;
using testing::TempFolder;
using testing::tree;

// A cache source; a theta source is refused below because it lacks a "version" member, a field the
// cache source is not asked for.
constexpr std::string_view kCache = R"({"vendor":"cache"})";

// load_chain's arguments as text, with one of them replaced or left out.
std::string load_args_text(std::string_view source, std::string_view request,
                           std::string_view progress) {
  // An empty view leaves that member out, so ("", R, P) gives {"request":R,"onProgress":P};
  // members are comma-joined, with a comma before each but the first.
  std::vector<std::string> members;
  if (!source.empty()) members.push_back("\"source\":" + std::string(source));
  if (!request.empty()) members.push_back("\"request\":" + std::string(request));
  if (!progress.empty()) members.push_back("\"onProgress\":" + std::string(progress));
  std::string text = "{";
  for (const std::string& member : members) text += (text.size() > 1 ? "," : "") + member;
  return text + "}";
}

TEST(LoadAndCacheRefusals, ArgumentsThatDoNotReadAreRefusedAndNothingRuns) {
  const std::string request = json::to_text(request_value(chain_request(kJan8, kJan8 + 2)));
  // A channel reference as the bridge reads it; a plain number such as 7 is refused as not being
  // one.
  const std::string channel = R"({"__channel":1})";
  struct Case {
    std::string command;
    std::string args;
    std::string text;
  };
  // interval_minutes must be an integer that fits u16: 5.0 is refused by type, 70000 and -1 by
  // value. The key may also be given as an array, and three elements are too many.
  const std::vector<Case> cases = {
      {"load_chain", load_args_text("", request, channel),
       "invalid args `source` for command `load_chain`: command load_chain missing required key "
       "source"},
      {"load_chain", load_args_text(kCache, "", channel),
       "invalid args `request` for command `load_chain`: command load_chain missing required key "
       "request"},
      {"load_chain", load_args_text(kCache, request, ""),
       "invalid args `onProgress` for command `load_chain`: command load_chain missing required "
       "key onProgress"},
      {"load_chain", load_args_text(R"({"vendor":"theta"})", request, channel),
       "invalid args `source` for command `load_chain`: missing field `version`"},
      {"load_chain", load_args_text(kCache, request, "7"),
       "invalid args `onProgress` for command `load_chain`: expected a channel reference"},
      {"clear_cached_series", "{}",
       "invalid args `key` for command `clear_cached_series`: command clear_cached_series missing "
       "required key key"},
      {"clear_cached_series", R"({"key":{"option_root":"SPXW","interval_minutes":5.0}})",
       "invalid args `key` for command `clear_cached_series`: invalid type: floating point `5.0`, "
       "expected u16"},
      {"clear_cached_series", R"({"key":{"option_root":"SPXW","interval_minutes":70000}})",
       "invalid args `key` for command `clear_cached_series`: invalid value: integer `70000`, "
       "expected u16"},
      {"clear_cached_series", R"({"key":{"option_root":"SPXW","interval_minutes":-1}})",
       "invalid args `key` for command `clear_cached_series`: invalid value: integer `-1`, "
       "expected u16"},
      {"clear_cached_series", R"({"key":{"interval_minutes":5}})",
       "invalid args `key` for command `clear_cached_series`: missing field `option_root`"},
      {"clear_cached_series", R"({"key":{"option_root":5,"interval_minutes":5}})",
       "invalid args `key` for command `clear_cached_series`: invalid type: integer `5`, expected "
       "a string"},
      {"clear_cached_series", R"({"key":["SPXW",5,1]})",
       "invalid args `key` for command `clear_cached_series`: invalid length 3, expected fewer "
       "elements in array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // A fresh folder for each case, so a case that wrote anything would show up in its own tree.
    TempFolder data;
    fill_series(data.path(), SeriesKey{"SPXW", 5}, market(kJan8, 3), kJan8, kJan8 + 2);
    const auto before = tree(data.path());
    FakeHost host(data.path());
    // Raised before the call; the check at 863 shows that refusing the arguments did not clear it.
    host.state().cancel_flag->store(true);

    const Reply reply = host.call(c.command, parsed(c.args));

    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.rejection, json::Value(c.text));
    EXPECT_EQ(tree(data.path()), before);
    EXPECT_TRUE(host.state().cancel_flag->load());
    // A "null" answer shows that no chain was loaded by the refused call.
    EXPECT_EQ(host.call("loaded_chain").text, "null");
  }
}

TEST(LoadAndCacheRefusals, ARootThatIsNotAnOptionRootTouchesNothingWhereItsPathWouldLand) {
  TempFolder data;
  fill_series(data.path(), SeriesKey{"SPXW", 5}, market(kJan8, 3), kJan8, kJan8 + 2);
  for (const char* sentinel :
       {"x/5m", "chains/a/b/5m", "5m", "chains/spxw/5m", "chains/SP XW/5m"}) {
    std::filesystem::create_directories(data / sentinel);
    std::ofstream(data / sentinel / "20240108.parquet") << "sentinel " << sentinel;
  }
  const auto before = tree(data.path());
  FakeHost host(data.path());

  // Roots with path separators or "..", an empty one, 17 letters, lower case, a space and a
  // non-ASCII byte string must all be refused.
  for (const std::string root :
       std::vector<std::string>{"../x", "a/b", "SPXW/../..", "", std::string(17, 'A'), "spxw",
                                "SP XW", "\xef\xbc\xb3\xef\xbc\xb0\xef\xbc\xb8"}) {
    SCOPED_TRACE(root);
    // Both commands must give this one refusal: a store key error whose text names the root,
    // converted by to_invoke_error.
    const json::Value refusal =
        to_invoke_error(CommandError::store(StoreError::key(root + " is not an option root")));
    ChainRequest request = chain_request(kJan8, kJan8 + 2);
    request.option_root = root;
    EXPECT_EQ(host.call("load_chain", testing::load_args(kCache, request)).rejection, refusal);
    // The key in its array form, [root, 5].
    const json::Value key(json::Array{json::Value(root), json::Value(std::uint64_t{5})});
    EXPECT_EQ(host.call("clear_cached_series", json::Value(json::Object{{"key", key}})).rejection,
              refusal);
    // Checked after every root, so any file written or removed shows up at the root that caused
    // it.
    EXPECT_EQ(tree(data.path()), before);
  }
  EXPECT_EQ(host.call("loaded_chain").text, "null");
}

}  // namespace
}  // namespace kestrune
