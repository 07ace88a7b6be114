#include "store/series_write_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "files/os_error.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

bool same_folder(int fd, const fs::path& folder) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(folder.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Everything with the extension "writing" but a folder that holds something: that is left
// to fail its day's create, as it is no leftover of ours.
std::expected<void, StoreError> remove_leftovers(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path& path = entries->path();
    if (path.extension() != ".writing") continue;
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) continue;
    if (errno == EISDIR && (::rmdir(path.c_str()) == 0 || errno == ENOTEMPTY || errno == EEXIST))
      continue;
    return std::unexpected(StoreError::io(path.string(), os_error_text(errno)));
  }
  if (error) return std::unexpected(StoreError::io(folder.string(), os_error_text(error)));
  return {};
}

}  // namespace

std::expected<SeriesWriteLock, StoreError> SeriesWriteLock::acquire(const fs::path& folder,
                                                                    const fs::path& temporary) {
  const auto failed = [&](int error) {
    return std::unexpected(StoreError::io(temporary.string(), os_error_text(error)));
  };
  for (;;) {
    FileHandle held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (held.fd() < 0) return failed(errno);
    while (::flock(held.fd(), LOCK_EX) != 0) {
      if (errno != EINTR) return failed(errno);
    }
    // A folder removed (and perhaps made again) while we waited is no longer the series'.
    if (!same_folder(held.fd(), folder)) continue;
    if (auto cleared = remove_leftovers(folder); !cleared) return std::unexpected(cleared.error());
    return SeriesWriteLock(std::move(held));
  }
}

}  // namespace kestrune
