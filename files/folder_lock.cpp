#include "files/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/os_error.hpp"

namespace kestrune {
namespace {

bool same_folder(int fd, const std::filesystem::path& folder) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(folder.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

std::expected<FolderLock, std::string> FolderLock::acquire(const std::filesystem::path& folder) {
  for (;;) {
    FileHandle held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (held.fd() < 0) return std::unexpected(os_error_text(errno));
    while (::flock(held.fd(), LOCK_EX) != 0) {
      if (errno != EINTR) return std::unexpected(os_error_text(errno));
    }
    // The lock on a folder that is no longer at this name guards nothing of ours.
    if (same_folder(held.fd(), folder)) return FolderLock(std::move(held));
  }
}

}  // namespace kestrune
