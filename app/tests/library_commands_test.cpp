// The library commands through the dispatcher, as the page calls them.

#include <gtest/gtest.h>

#include <string>

#include "app/library_file.hpp"
#include "app/tests/fake_host.hpp"
#include "app/tests/json_check.hpp"
#include "app/tests/library_fixture.hpp"
#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

using testing::compact_json;
using testing::FakeHost;
using testing::file_text;
using testing::named;
using testing::parsed;
using testing::Reply;
using testing::TempFolder;
using testing::write_text;

// Builds the answer text that each library command gives: a JSON array of every spec's compact
// text joined by commas with no white space. A comma goes first whenever the text is longer than
// "[", so two specs give "[A,B]" and none gives "[]".
std::string list_text(const std::vector<StrategySpec>& list) {
  std::string text = "[";
  for (const StrategySpec& spec : list) {
    if (text.size() > 1) text += ',';
    text += compact_json(spec);
  }
  return text + "]";
}

json::Value spec_args(const StrategySpec& spec) {
  // Parsing the compact text keeps the spec's members in the order the strategy JSON writer emits
  // them.
  return parsed(R"({"spec":)" + compact_json(spec) + "}");
}

// The one-member object {"name": name} that delete_strategy takes.
json::Value name_args(std::string_view name) {
  json::Object members;
  members.push_back({"name", json::Value(std::string(name))});
  return json::Value(std::move(members));
}

TEST(LibraryCommands, SaveListDelete) {
  TempFolder folder;
  // The test's folder is the host's data folder, so the library lands at strategies.json inside
  // it.
  FakeHost host(folder.path());
  const std::string path = (folder / "strategies.json").string();

  Reply listed = host.call("saved_strategies");
  ASSERT_TRUE(listed.ok);
  EXPECT_EQ(listed.text, "[]");

  // Saved with spaces around the name; the lists and the delete below expect "Zeta", so the name
  // is trimmed on save.
  Reply saved = host.call("save_strategy", spec_args(named(" Zeta ")));
  ASSERT_TRUE(saved.ok);
  saved = host.call("save_strategy", spec_args(named("alpha")));
  ASSERT_TRUE(saved.ok);
  saved = host.call("save_strategy", spec_args(named("Beta")));
  ASSERT_TRUE(saved.ok);
  // Each save answers with the whole library, listed in ascending byte order of the names (upper
  // case before lower), not in the order saved.
  EXPECT_EQ(saved.text, list_text({named("Beta"), named("Zeta"), named("alpha")}));
  // The file holds the same list, in the pretty layout of strategy_file_text.
  EXPECT_EQ(file_text(path), strategy_file_text({named("Beta"), named("Zeta"), named("alpha")}));

  listed = host.call("saved_strategies");
  EXPECT_EQ(listed.text, saved.text);

  // Deleting by "Zeta" removes the entry that was saved as " Zeta ".
  Reply deleted = host.call("delete_strategy", name_args("Zeta"));
  ASSERT_TRUE(deleted.ok);
  EXPECT_EQ(deleted.text, list_text({named("Beta"), named("alpha")}));
}

TEST(LibraryCommands, ErrorsAreLibraryKinds) {
  TempFolder folder;
  FakeHost host(folder.path());
  const std::string path = (folder / "strategies.json").string();

  // A name of only white space is refused as "unnamed", nested under the "library" error.
  Reply unnamed = host.call("save_strategy", spec_args(named(" \t ")));
  ASSERT_FALSE(unnamed.ok);
  EXPECT_EQ(unnamed.rejection, parsed(R"({"detail":{"error":"unnamed"},"error":"library"})"));

  // A file that does not parse makes all three commands fail with the same malformed rejection, so
  // save and delete read the file before writing; the check at 430 shows the bad file is not
  // overwritten.
  write_text(path, "[] x");
  const json::Value malformed = parsed(
      R"({"detail":{"detail":"trailing characters at line 1 column 4","error":"malformed"},"error":"library"})");
  for (Reply reply :
       {host.call("saved_strategies"), host.call("save_strategy", spec_args(named("a"))),
        host.call("delete_strategy", name_args("a"))}) {
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.rejection, malformed);
  }
  EXPECT_EQ(file_text(path), "[] x");

  std::filesystem::remove(path);
  // A folder in place of the file turns every read into an io error carrying the system's message.
  std::filesystem::create_directory(path);
  Reply io = host.call("saved_strategies");
  ASSERT_FALSE(io.ok);
  EXPECT_EQ(
      io.rejection,
      parsed(
          R"x({"detail":{"detail":"Is a directory (os error 21)","error":"io"},"error":"library"})x"));
}

// These are refused while the arguments are decoded: the rejection is a plain string naming the
// argument and command rather than a library object, and no library file is created.
TEST(LibraryCommands, ArgumentsAreRefusedByTheBridge) {
  TempFolder folder;
  FakeHost host(folder.path());
  const struct {
    const char* command;
    const char* args;
    const char* text;
  } cases[] = {
      {"save_strategy", "{}",
       "invalid args `spec` for command `save_strategy`: command save_strategy missing required "
       "key spec"},
      {"save_strategy", R"({"spec":{"name":"x"}})",
       "invalid args `spec` for command `save_strategy`: missing field `underlying`"},
      {"delete_strategy", "{}",
       "invalid args `name` for command `delete_strategy`: command delete_strategy missing "
       "required key name"},
      {"delete_strategy", R"({"name":1})",
       "invalid args `name` for command `delete_strategy`: invalid type: integer `1`, expected a "
       "string"},
  };
  for (const auto& c : cases) {
    Reply reply = host.call(c.command, parsed(c.args));
    ASSERT_FALSE(reply.ok) << c.command << c.args;
    EXPECT_EQ(reply.rejection, json::Value(std::string(c.text))) << c.command << c.args;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "strategies.json"));
}

}  // namespace
}  // namespace kestrune
