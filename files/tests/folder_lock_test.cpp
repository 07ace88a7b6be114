/*
 * Checks that FolderLock::acquire takes an exclusive flock on a folder and that leaving its scope
 * releases it. It also checks that a missing folder gives the system's error text.
 */
#include "files/folder_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <cerrno>

#include "files/os_error.hpp"
#include "files/testing/temp_folder.hpp"

namespace kestrune {
namespace {

using testing::TempFolder;

TEST(FolderLock, ExcludesEveryOtherHolderUntilReleased) {
  TempFolder folder;
  FileHandle other(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(other.fd(), 0);
  {
    auto held = FolderLock::acquire(folder.path());
    ASSERT_TRUE(held.has_value());
    // A second open file description of the same folder is used because flock locks belong to the
    // description. Trying the lock through it must fail with EWOULDBLOCK while the lock is held.
    EXPECT_NE(::flock(other.fd(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
  }
  EXPECT_EQ(::flock(other.fd(), LOCK_EX | LOCK_NB), 0);

  const auto missing = FolderLock::acquire(folder / "absent");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), os_error_text(ENOENT));
}

}  // namespace
}  // namespace kestrune
