#include "store/series_write_lock.hpp"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include "files/os_error.hpp"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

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
  auto held = FolderLock::acquire(folder);
  if (!held) return std::unexpected(StoreError::io(temporary.string(), std::move(held.error())));
  if (auto cleared = remove_leftovers(folder); !cleared) return std::unexpected(cleared.error());
  return SeriesWriteLock(std::move(*held));
}

}  // namespace kestrune
