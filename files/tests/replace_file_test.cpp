/*
 * Exercises the file layer on real temporary folders. It covers replace_file writing through a
 * ".saving" sibling, read_file_if_exists, create_or_truncate and write_all, down to the exact text
 * of their errors. The local replace helper takes the folder lock before replacing, so each
 * replacement test goes through the locked path. FIFOs, sockets, folders and links are put where a
 * file is expected, to check that each is followed or refused instead of blocking the test.
 */
#include "files/replace_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>

#include "files/file_io.hpp"
#include "files/os_error.hpp"
#include "files/testing/odd_objects.hpp"
#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::TempFolder;
using testing::write_text;

// Error texts carry a path or message before the code, so only the " (os error N)" suffix is
// compared.
bool ends_with_os_error(const std::string& text, int code) {
  return text.ends_with(" (os error " + std::to_string(code) + ")");
}

TEST(OsErrorText, MessageThenCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
}

// Takes the folder's lock, as every writer does, then replaces.
std::expected<void, std::string> replace(const fs::path& target, std::string_view bytes,
                                         FileAccess access = FileAccess::shared) {
  auto held = lock_target_folder(target);
  // A lock failure's text is passed through unchanged.
  if (!held) return std::unexpected(held.error());
  return replace_file(*held, target, bytes, "saving", access);
}

TEST(ReplaceFile, WritesTheBytesThroughTheSibling) {
  TempFolder folder;
  // Neither intermediate folder exists yet; the test expects replace to create them, with mode
  // 0700.
  const fs::path target = folder / "deep" / "er" / "strategies.json";
  // The byte count is given so that the embedded nul is kept; a bare literal would stop at it.
  const std::string bytes("a\0b\n", 4);
  ASSERT_TRUE(replace(target, bytes).has_value());
  EXPECT_EQ(file_text(target), bytes);
  EXPECT_FALSE(fs::exists(folder / "deep" / "er" / "strategies.saving"));

  struct stat info {};
  ASSERT_EQ(::stat((folder / "deep").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A shorter second write must leave no tail of the first, so the target must read exactly
  // "shorter".
  ASSERT_TRUE(replace(target, "shorter").has_value());
  EXPECT_EQ(file_text(target), "shorter");
}

TEST(ReplaceFile, OwnerOnlyFilesAreModeSixHundred) {
  TempFolder folder;
  const fs::path target = folder / "data-settings.json";
  // A stale sibling with the wider mode 0644 is planted first, yet the target must still come out
  // 0600, so the leftover's permissions must not carry over.
  write_text(folder / "data-settings.saving", "left over");
  ::chmod((folder / "data-settings.saving").c_str(), 0644);
  ASSERT_TRUE(replace(target, "{}", FileAccess::owner_only).has_value());
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ReplaceFile, FailuresLeaveTheTargetAlone) {
  TempFolder folder;
  {
    // The sibling's name is taken by a folder holding something: the sibling cannot be made.
    const fs::path target = folder / "a.json";
    write_text(target, "old");
    fs::create_directories(folder / "a.saving" / "inside");
    const auto result = replace(target, "new");
    ASSERT_FALSE(result.has_value());
    // The text names the sibling's path, then gives the system message for EISDIR.
    EXPECT_EQ(result.error(), (folder / "a.saving").string() + ": " + os_error_text(EISDIR));
    EXPECT_EQ(file_text(target), "old");
  }
  {
    // A file where a folder should be made.
    write_text(folder / "blocker", "x");
    const auto result = replace(folder / "blocker" / "b.json", "new");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(ends_with_os_error(result.error(), ENOTDIR)) << result.error();
  }
  {
    // The target is a folder holding a file: every move fails, the sibling stays.
    fs::create_directories(folder / "c.json" / "inside");
    const auto result = replace(folder / "c.json", "new");
    ASSERT_FALSE(result.has_value());
    // Only a closing parenthesis is checked, which shows that the text ends with an OS error code
    // without fixing which code.
    EXPECT_TRUE(result.error().ends_with(")")) << result.error();
    // The sibling was fully written before the moves failed, and it stays behind holding the new
    // bytes.
    EXPECT_EQ(file_text(folder / "c.saving"), "new");
    EXPECT_TRUE(fs::is_directory(folder / "c.json" / "inside"));
  }
}

TEST(ReadFileIfExists, MissingIsNothingALinkIsFollowedAndOtherObjectsAreRefused) {
  TempFolder folder;
  // A missing parent folder also counts as absent rather than as an error.
  for (const fs::path& absent : {folder / "absent", folder / "no" / "such" / "file"}) {
    const auto read = read_file_if_exists(absent);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->has_value());
  }
  write_text(folder / "f", "text");
  fs::create_symlink(folder / "f", folder / "link");
  for (const fs::path& file : {folder / "f", folder / "link"}) {
    const auto text = read_file_if_exists(file);
    ASSERT_TRUE(text.has_value() && text->has_value()) << file;
    EXPECT_EQ(**text, "text");
  }

  // Nothing waits on a FIFO without a writer.
  const struct {
    const char* name;
    std::function<void(const fs::path&)> put;
    bool named;  // the text names the object, as the system's own does not
  } refused[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
      {"a FIFO", testing::make_fifo, true},
      {"a socket", testing::make_socket, true},
  };
  for (const auto& c : refused) {
    const fs::path path = folder / c.name;
    c.put(path);
    const auto result = read_file_if_exists(path);
    ASSERT_FALSE(result.has_value()) << c.name;
    // A folder gives the bare EISDIR text, while the FIFO and the socket give their path plus "is
    // not a regular file".
    EXPECT_EQ(result.error(),
              c.named ? path.string() + " is not a regular file" : os_error_text(EISDIR));
  }
}

TEST(CreateOrTruncate, EmptiesAFileFollowsALinkAndRefusesOtherObjects) {
  TempFolder folder;
  write_text(folder / "old.csv", "old text");
  fs::create_symlink(folder / "old.csv", folder / "link.csv");
  // Through the link, the linked file old.csv is emptied and rewritten; the link itself is not
  // replaced.
  for (const fs::path& chosen : {folder / "old.csv", folder / "link.csv"}) {
    {
      auto file = create_or_truncate(chosen);
      ASSERT_TRUE(file.has_value()) << chosen;
      ASSERT_TRUE(write_all(*file, "new").has_value());
    }
    EXPECT_EQ(file_text(folder / "old.csv"), "new");
    // The old text is restored so the second pass starts from the same content.
    write_text(folder / "old.csv", "old text");
  }

  testing::make_fifo(folder / "fifo.csv");
  testing::make_socket(folder / "socket.csv");
  for (const fs::path& odd : {folder / "fifo.csv", folder / "socket.csv"}) {
    const auto file = create_or_truncate(odd);
    ASSERT_FALSE(file.has_value()) << odd;
    EXPECT_EQ(file.error(), odd.string() + " is not a regular file");
  }
}

TEST(WriteAll, LargeTextIsWrittenWhole) {
  TempFolder folder;
  // 8 << 20 is 8 MiB. Line breaks every 4099 bytes, a stride that is not a power of two, vary the
  // content so a misplaced chunk would show in the comparison.
  std::string text(8 << 20, 'x');
  for (std::size_t i = 0; i < text.size(); i += 4099) text[i] = '\n';
  {
    auto file = create_or_truncate(folder / "big.csv");
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(write_all(*file, text).has_value());
  }
  const auto read = read_file_if_exists(folder / "big.csv");
  ASSERT_TRUE(read.has_value() && read->has_value());
  // EXPECT_TRUE on == is used instead of EXPECT_EQ so a failure does not print two 8 MiB strings.
  EXPECT_TRUE(**read == text);
}

TEST(WriteAll, DeviceErrorsCarryTheirCode) {
  // /dev/full accepts the open but fails every write with ENOSPC, which gives a real device error
  // without filling a disk.
  const FileHandle file(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_GE(file.fd(), 0);
  const auto result = write_all(file, "x");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(ends_with_os_error(result.error(), ENOSPC)) << result.error();
}

}  // namespace
}  // namespace kestrune
