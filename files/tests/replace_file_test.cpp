#include "files/replace_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "files/file_io.hpp"
#include "files/os_error.hpp"
#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::TempFolder;
using testing::write_text;

bool ends_with_os_error(const std::string& text, int code) {
  return text.ends_with(" (os error " + std::to_string(code) + ")");
}

TEST(OsErrorText, MessageThenCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
}

TEST(ReplaceFile, WritesTheBytesThroughTheSibling) {
  TempFolder folder;
  const fs::path target = folder / "deep" / "er" / "strategies.json";
  const std::string bytes("a\0b\n", 4);
  ASSERT_TRUE(replace_file(target, bytes, "saving").has_value());
  EXPECT_EQ(file_text(target), bytes);
  EXPECT_FALSE(fs::exists(folder / "deep" / "er" / "strategies.saving"));

  struct stat info {};
  ASSERT_EQ(::stat((folder / "deep").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  ASSERT_TRUE(replace_file(target, "shorter", "saving").has_value());
  EXPECT_EQ(file_text(target), "shorter");
}

TEST(ReplaceFile, OwnerOnlyFilesAreModeSixHundred) {
  TempFolder folder;
  const fs::path target = folder / "data-settings.json";
  write_text(folder / "data-settings.saving", "left over");
  ::chmod((folder / "data-settings.saving").c_str(), 0644);
  ASSERT_TRUE(replace_file(target, "{}", "saving", FileAccess::owner_only).has_value());
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ReplaceFile, FailuresLeaveTheTargetAlone) {
  TempFolder folder;
  {
    // The sibling's name is taken by a folder: the sibling cannot be created.
    const fs::path target = folder / "a.json";
    write_text(target, "old");
    fs::create_directory(folder / "a.saving");
    const auto result = replace_file(target, "new", "saving");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(ends_with_os_error(result.error(), EISDIR)) << result.error();
    EXPECT_EQ(file_text(target), "old");
  }
  {
    // A file where a folder should be made.
    write_text(folder / "blocker", "x");
    const auto result = replace_file(folder / "blocker" / "b.json", "new", "saving");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(ends_with_os_error(result.error(), EEXIST)) << result.error();
  }
  {
    // The target is a folder holding a file: every move fails, the sibling stays.
    fs::create_directories(folder / "c.json" / "inside");
    const auto result = replace_file(folder / "c.json", "new", "saving");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().ends_with(")")) << result.error();
    EXPECT_EQ(file_text(folder / "c.saving"), "new");
    EXPECT_TRUE(fs::is_directory(folder / "c.json" / "inside"));
  }
}

TEST(ReadFileIfExists, MissingIsNothingAndAFolderIsAnError) {
  TempFolder folder;
  for (const fs::path& absent : {folder / "absent", folder / "no" / "such" / "file"}) {
    const auto read = read_file_if_exists(absent);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->has_value());
  }
  write_text(folder / "f", "text");
  const auto text = read_file_if_exists(folder / "f");
  ASSERT_TRUE(text.has_value() && text->has_value());
  EXPECT_EQ(**text, "text");
  fs::create_directory(folder / "d");
  const auto result = read_file_if_exists(folder / "d");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(ends_with_os_error(result.error(), EISDIR)) << result.error();
}

TEST(WriteAll, LargeTextIsWrittenWhole) {
  TempFolder folder;
  std::string text(8 << 20, 'x');
  for (std::size_t i = 0; i < text.size(); i += 4099) text[i] = '\n';
  {
    auto file = create_or_truncate(folder / "big.csv");
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(write_all(*file, text).has_value());
  }
  const auto read = read_file_if_exists(folder / "big.csv");
  ASSERT_TRUE(read.has_value() && read->has_value());
  EXPECT_TRUE(**read == text);
}

TEST(WriteAll, DeviceErrorsCarryTheirCode) {
  auto file = create_or_truncate("/dev/full");
  ASSERT_TRUE(file.has_value());
  const auto result = write_all(*file, "x");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(ends_with_os_error(result.error(), ENOSPC)) << result.error();
}

}  // namespace
}  // namespace kestrune
