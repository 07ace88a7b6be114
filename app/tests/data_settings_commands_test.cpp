// The data-settings commands through the dispatcher, as the page calls them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/data_settings.hpp"
#include "app/tests/fake_host.hpp"
#include "app/tests/json_check.hpp"
#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::file_text;
using testing::parsed;
using testing::Reply;
using testing::TempFolder;
using testing::write_text;

// Reading with no data folder answers both flags false and creates nothing; the reply only says
// whether a key is set.
TEST(DataSettingsCommands, ReadAndClear) {
  TempFolder folder;
  const fs::path data_dir = folder / "it.tarvon.kestrune";
  const fs::path file = data_dir / "data-settings.json";
  FakeHost host(data_dir);

  Reply none = host.call("data_settings");
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.text, R"({"databento_key_set":false,"databento_serves_opra":false})");
  EXPECT_FALSE(fs::exists(data_dir)) << "reading creates nothing";

  fs::create_directories(data_dir);
  write_text(file, R"({"databento_key":"secret-key","databento_serves_opra":true})");
  Reply saved = host.call("data_settings");
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.text, R"({"databento_key_set":true,"databento_serves_opra":true})");
  // The stored key text must not appear anywhere in the reply.
  EXPECT_EQ(saved.text.find("secret-key"), std::string::npos);

  // A hand-edited flag without a key is answered as stored.
  write_text(file, R"({"databento_key":null,"databento_serves_opra":true})");
  // key_set follows the key member alone, while the flag is passed through even when no key backs
  // it.
  EXPECT_EQ(host.call("data_settings").text,
            R"({"databento_key_set":false,"databento_serves_opra":true})");

  // Clearing answers the default view and rewrites the file to the exact bytes
  // data_settings_file_text gives for empty settings.
  Reply cleared = host.call("clear_databento_key");
  ASSERT_TRUE(cleared.ok);
  EXPECT_EQ(cleared.text, R"({"databento_key_set":false,"databento_serves_opra":false})");
  EXPECT_EQ(file_text(file), data_settings_file_text({}));
}

// With no parent folders at all, clearing creates the whole chain and the default file; the data
// folder ends owner-only.
TEST(DataSettingsCommands, ClearWithoutAFileCreatesFolderAndFile) {
  TempFolder folder;
  const fs::path data_dir = folder / "missing" / "it.tarvon.kestrune";
  FakeHost host(data_dir);
  Reply cleared = host.call("clear_databento_key");
  ASSERT_TRUE(cleared.ok);
  EXPECT_EQ(file_text(data_dir / "data-settings.json"),
            "{\n  \"databento_key\": null,\n  \"databento_serves_opra\": false\n}");
  struct stat info {};
  ASSERT_EQ(::stat(data_dir.c_str(), &info), 0);
  // Only the permission bits are compared, so other mode bits do not matter.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A file that does not parse, here one starting with a byte-order mark, fails both commands as
// settings/malformed, and neither command rewrites it.
TEST(DataSettingsCommands, FailuresAreSettingsKindsAndTheFileStays) {
  TempFolder folder;
  const fs::path file = folder / "data-settings.json";
  FakeHost host(folder.path());

  write_text(file, "\xEF\xBB\xBF{}");
  for (const char* command : {"data_settings", "clear_databento_key"}) {
    Reply reply = host.call(command);
    ASSERT_FALSE(reply.ok) << command;
    const json::Value* detail = reply.rejection.find("detail");
    ASSERT_NE(detail, nullptr) << command;
    EXPECT_EQ(*reply.rejection.find("error"), json::Value(std::string("settings")));
    EXPECT_EQ(*detail->find("error"), json::Value(std::string("malformed")));
    EXPECT_EQ(file_text(file), "\xEF\xBB\xBF{}");
  }

  fs::remove(file);
  fs::create_directory(file);
  // A folder at the file's path fails both commands as settings/io, with the system message as the
  // inner detail.
  const json::Value io = parsed(
      R"x({"detail":{"detail":"Is a directory (os error 21)","error":"io"},"error":"settings"})x");
  for (const char* command : {"data_settings", "clear_databento_key"}) {
    Reply reply = host.call(command);
    ASSERT_FALSE(reply.ok) << command;
    EXPECT_EQ(reply.rejection, io) << command;
  }
}

}  // namespace
}  // namespace kestrune
