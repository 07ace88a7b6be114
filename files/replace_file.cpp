/*
 * Replaces a target file in whole: the content is written to a sibling, flushed, then renamed over
 * the target. lock_target_folder must come first, because replace_file takes the resulting
 * FolderLock as a required argument.
 */
#include "files/replace_file.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "files/os_error.hpp"
#include "files/rename_with_retry.hpp"

namespace kestrune {

// replace_extension swaps only the last extension, so "strategies.json" with "saving" becomes
// "strategies.saving". A name without an extension gains one.
std::filesystem::path sibling_path(const std::filesystem::path& target,
                                   std::string_view extension) {
  std::filesystem::path sibling = target;
  sibling.replace_extension(extension);
  return sibling;
}

std::expected<FolderLock, std::string> lock_target_folder(const std::filesystem::path& target) {
  // A bare file name lives in the current folder, so "." is locked.
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  struct stat info {};
  // Only a missing folder is created. Any other stat failure falls through to acquire, whose open
  // reports its own error.
  if (::stat(folder.c_str(), &info) != 0 && errno == ENOENT) {
    if (auto made = create_folders(folder); !made) return std::unexpected(std::move(made.error()));
  }
  return FolderLock::acquire(folder);
}

std::expected<void, std::string> replace_file(const FolderLock&,
                                              const std::filesystem::path& target,
                                              std::string_view bytes,
                                              std::string_view sibling_extension,
                                              FileAccess access) {
  const std::filesystem::path sibling = sibling_path(target, sibling_extension);
  {
    auto file = create_own_file(sibling, access);
    if (!file) return std::unexpected(sibling.string() + ": " + file.error());
    if (auto written = write_all(*file, bytes); !written) return written;
    if (auto synced = sync_file(*file); !synced) return synced;
  }
  if (auto moved = rename_with_retry(sibling, target); !moved) {
    return std::unexpected(os_error_text(moved.error()));
  }
  return {};
}

}  // namespace kestrune
