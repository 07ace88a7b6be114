/*
 * Tests reading, formatting and writing the settings file. read_data_settings parses strict JSON
 * into DataSettings, treats a missing file or folder as the defaults, and reports bad text as
 * malformed and file-system failures as io. data_settings_file_text gives the exact bytes a write
 * produces, and each case checks that they read back unchanged. The writer fixture calls
 * settings_file_writer, which trims the key and drops the flag when no key remains. It writes
 * through a sibling file, leaves owner-only modes, and will not replace a file it cannot read.
 */
#include "app/data_settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::TempFolder;
using testing::write_text;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // The set-id and sticky bits are kept along with the permission bits, so a result of 0600 means
  // exactly that mode.
  return info.st_mode & 07777;
}

DataSettings with_key(std::string key, bool serves_opra) {
  return {std::move(key), serves_opra};
}

// Every row is written to the same file and read back: a null malformed means it must read as
// `read`, "*" accepts any message that carries a position, and other text must match in full.
TEST(DataSettingsReader, Table) {
  struct Case {
    const char* what;
    const char* text;
    DataSettings read;      // when it reads
    const char* malformed;  // the whole message, "*" for any, or null when it reads
  };
  // Unknown members are ignored, and a key is kept as stored, even empty or padded. A null key
  // with a true flag reads as it is. Only JSON white space may surround the object, a repeated
  // member is an error, and a member of the wrong type, including a null flag, is malformed.
  const std::vector<Case> cases = {
      {"empty object", "{}", {}, nullptr},
      {"other members only", R"({"theme":"dark","n":[1,{}]})", {}, nullptr},
      {"both members", R"({"databento_key":"db-1","databento_serves_opra":true})",
       with_key("db-1", true), nullptr},
      {"null key, flag true",
       R"({"databento_key":null,"databento_serves_opra":true})",
       {std::nullopt, true},
       nullptr},
      {"empty key is a key", R"({"databento_key":""})", with_key("", false), nullptr},
      {"key kept as stored", R"({"databento_key":"  k \u00a0"})", with_key("  k \u00a0", false),
       nullptr},
      {"white space around", " \t\r\n{}\n\r\t ", {}, nullptr},
      {"zero bytes", "", {}, "EOF while parsing a value at line 1 column 0"},
      {"byte-order mark", "\xEF\xBB\xBF{}", {}, "*"},
      {"form feed before", "\f{}", {}, "*"},
      {"no-break space after", "{}\xC2\xA0", {}, "*"},
      {"trailing text", "{} x", {}, "trailing characters at line 1 column 4"},
      {"key twice",
       R"({"databento_key":"a","databento_key":"b"})",
       {},
       "duplicate field `databento_key` at line 1 column 36"},
      {"key a number", R"({"databento_key":5})", {}, "*"},
      {"flag a text", R"({"databento_serves_opra":"true"})", {}, "*"},
      {"flag null", R"({"databento_serves_opra":null})", {}, "*"},
      {"not an object", "null", {}, "*"},
  };
  TempFolder folder;
  const fs::path path = folder / "data-settings.json";
  for (const Case& c : cases) {
    write_text(path, c.text);
    auto read = read_data_settings(path);
    if (c.malformed == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().detail;
      EXPECT_EQ(*read, c.read) << c.what;
      continue;
    }
    ASSERT_FALSE(read.has_value()) << c.what;
    EXPECT_EQ(read.error().kind, SettingsError::Kind::malformed) << c.what;
    if (std::string_view(c.malformed) == "*") {
      EXPECT_NE(read.error().detail.find(" at line "), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(read.error().detail, c.malformed) << c.what;
    }
  }
}

// A missing file or a missing folder both read as the defaults; any other failure, such as a
// folder at the path or a file where a folder should be, is io with the system message.
TEST(DataSettingsReader, MissingFileIsTheDefaultOtherFailuresAreIo) {
  TempFolder folder;
  EXPECT_EQ(read_data_settings(folder / "data-settings.json"), DataSettings{});
  EXPECT_EQ(read_data_settings(folder / "no-folder" / "data-settings.json"), DataSettings{});

  fs::create_directory(folder / "data-settings.json");
  EXPECT_EQ(read_data_settings(folder / "data-settings.json"),
            std::unexpected(SettingsError::io("Is a directory (os error 21)")));

  write_text(folder / "file", "x");
  auto under_file = read_data_settings(folder / "file" / "data-settings.json");
  ASSERT_FALSE(under_file.has_value());
  EXPECT_EQ(under_file.error().kind, SettingsError::Kind::io);
  EXPECT_TRUE(under_file.error().detail.ends_with(" (os error 20)")) << under_file.error().detail;
}

TEST(DataSettingsFile, Bytes) {
  struct Case {
    DataSettings settings;
    const char* text;
  };
  const Case cases[] = {
      {{}, "{\n  \"databento_key\": null,\n  \"databento_serves_opra\": false\n}"},
      {with_key("db-ABC", true),
       "{\n  \"databento_key\": \"db-ABC\",\n  \"databento_serves_opra\": true\n}"},
      {with_key("a\"b\\c", false),
       "{\n  \"databento_key\": \"a\\\"b\\\\c\",\n  \"databento_serves_opra\": false\n}"},
      {with_key("clé€\x01", false),
       "{\n  \"databento_key\": \"clé€\\u0001\",\n  \"databento_serves_opra\": false\n}"},
  };
  TempFolder folder;
  const fs::path path = folder / "data-settings.json";
  for (const Case& c : cases) {
    EXPECT_EQ(data_settings_file_text(c.settings), c.text);
    write_text(path, c.text);
    EXPECT_EQ(read_data_settings(path), c.settings) << c.text;
  }
}

// Each test starts from an empty temporary folder; the data folder does not exist until a write
// creates it.
class DataSettingsWriter : public ::testing::Test {
 protected:
  fs::path data_dir() const { return folder_ / "it.tarvon.kestrune"; }
  fs::path file() const { return data_dir() / "data-settings.json"; }
  fs::path sibling() const { return data_dir() / "data-settings.saving"; }

  std::expected<DataSettings, SettingsError> write(std::optional<std::string_view> key,
                                                   bool serves_opra) {
    return settings_file_writer(store_, key, serves_opra);
  }

  TempFolder folder_;
  // Declared after folder_, so file() can already use folder_ when store_ is initialized; members
  // are built in declaration order.
  SettingsStore store_{file(), {}};
};

// Trimming strips Unicode white space such as NEL, no-break and ideographic spaces, but not
// zero-width space or the byte-order mark. A key that trims to nothing, or no key, stores the
// defaults, so a true flag is dropped. The returned settings, the file bytes and the read-back
// must all agree.
TEST_F(DataSettingsWriter, TrimsByUnicodeWhiteSpaceAndStoresTheFlagOnlyWithAKey) {
  struct Case {
    const char* what;
    std::optional<std::string_view> key;
    bool flag;
    DataSettings written;
  };
  const std::vector<Case> cases = {
      {"plain", "db-1", true, with_key("db-1", true)},
      {"ASCII white space", " \t\r\ndb-1\n ", false, with_key("db-1", false)},
      {"Unicode white space",
       "\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000db-1\u3000\u00a0", true,
       with_key("db-1", true)},
      {"inner space kept", " a b ", false, with_key("a b", false)},
      {"zero-width space is not white space", "\u200bdb\u200b", false,
       with_key("\u200bdb\u200b", false)},
      {"byte-order mark is not white space", "\ufeffdb", false, with_key("\ufeffdb", false)},
      {"empty", "", true, {}},
      {"white space only", " \u3000\t", true, {}},
      {"no key, flag true", std::nullopt, true, {}},
  };
  for (const Case& c : cases) {
    auto written = write(c.key, c.flag);
    ASSERT_TRUE(written.has_value()) << c.what;
    EXPECT_EQ(*written, c.written) << c.what;
    EXPECT_EQ(file_text(file()), data_settings_file_text(c.written)) << c.what;
    EXPECT_EQ(read_data_settings(file()), c.written) << c.what;
  }
}

// The first write creates the data folder at 0700 and the file at 0600, and leaves no sibling.
TEST_F(DataSettingsWriter, CreatesOwnerOnlyFolderAndFileAndLeavesNoSibling) {
  ASSERT_TRUE(write("k", false).has_value());
  EXPECT_EQ(mode_of(data_dir()), 0700);
  EXPECT_EQ(mode_of(file()), 0600);
  EXPECT_FALSE(fs::exists(sibling()));

  // An older file of another mode and a sibling left by a failed write.
  fs::permissions(file(), fs::perms(0644));
  write_text(sibling(), "left over from an earlier attempt, longer than the new file");
  fs::permissions(sibling(), fs::perms(0666));
  // The loosened file and a longer, world-writable leftover sibling do not carry over: the result
  // is 0600 with exactly the new text, and the sibling is gone.
  ASSERT_TRUE(write("k2", true).has_value());
  EXPECT_EQ(mode_of(file()), 0600);
  EXPECT_EQ(file_text(file()), data_settings_file_text(with_key("k2", true)));
  EXPECT_FALSE(fs::exists(sibling()));
}

// Members outside DataSettings are not kept: the rewrite holds only the two members taken from the
// arguments.
TEST_F(DataSettingsWriter, BothMembersReplaceWhatWasRead) {
  fs::create_directories(data_dir());
  write_text(file(), R"({"databento_key":null,"databento_serves_opra":true,"other":1})");
  ASSERT_TRUE(write(std::nullopt, false).has_value());
  EXPECT_EQ(file_text(file()), data_settings_file_text({}));
}

// Empty text, a byte-order mark and a numeric key each fail as malformed, for a save and a clear
// alike; the file keeps its bytes and no sibling is left.
TEST_F(DataSettingsWriter, NeverReplacesAFileItCannotRead) {
  fs::create_directories(data_dir());
  for (const char* bad : {"", "\xEF\xBB\xBF{}", R"({"databento_key":1})"}) {
    write_text(file(), bad);
    for (std::optional<std::string_view> key :
         {std::optional<std::string_view>("new"), std::optional<std::string_view>()}) {
      auto written = write(key, true);
      ASSERT_FALSE(written.has_value());
      EXPECT_EQ(written.error().kind, SettingsError::Kind::malformed);
      EXPECT_EQ(file_text(file()), bad);
      EXPECT_FALSE(fs::exists(sibling()));
    }
  }
}

TEST_F(DataSettingsWriter, FileSystemFailuresAreIoAndKeepTheFile) {
  // A folder at the file's path: the read fails.
  fs::create_directories(file());
  auto at_folder = write("k", false);
  ASSERT_FALSE(at_folder.has_value());
  EXPECT_EQ(at_folder.error(), SettingsError::io("Is a directory (os error 21)"));
  fs::remove(file());

  // A folder holding something at the sibling's path: creating it fails, the file stays.
  write_text(file(), data_settings_file_text(with_key("old", true)));
  fs::create_directories(sibling() / "inside");
  auto at_sibling = write("new", false);
  ASSERT_FALSE(at_sibling.has_value());
  // A failure at the sibling names the sibling's path before the system message, and the old
  // settings still read as before.
  EXPECT_EQ(at_sibling.error(),
            SettingsError::io(sibling().string() + ": Is a directory (os error 21)"));
  EXPECT_EQ(read_data_settings(file()), with_key("old", true));
  fs::remove_all(sibling());

  // A regular file where the data folder should be.
  fs::remove_all(data_dir());
  write_text(data_dir(), "not a folder");
  auto under_file = write("k", false);
  ASSERT_FALSE(under_file.has_value());
  EXPECT_EQ(under_file.error().kind, SettingsError::Kind::io);
  // Only the kind and the ending of the detail are checked, because the text before the error
  // number comes from the system.
  EXPECT_TRUE(under_file.error().detail.ends_with(" (os error 20)")) << under_file.error().detail;
}

}  // namespace
}  // namespace kestrune
