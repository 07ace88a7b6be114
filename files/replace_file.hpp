#pragma once
// Replaces a whole file so that a reader sees the old content or the new, never a part: the
// bytes go to a sibling with another extension, are flushed to disk, and the sibling is moved
// over the target. Writers of one folder take turns through its FolderLock, held across their
// whole read-modify-write, so the sibling is theirs alone. A failure leaves the target as it
// was; the sibling may stay behind and is removed by the next attempt.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/file_io.hpp"
#include "files/folder_lock.hpp"

namespace kestrune {

// The target's sibling: the same name with its extension replaced ("strategies.saving").
std::filesystem::path sibling_path(const std::filesystem::path& target, std::string_view extension);

// Creates the target's folder with its parents when it is missing (a file in the way fails with
// ENOTDIR, as a read through it would), then waits for the folder's lock.
std::expected<FolderLock, std::string> lock_target_folder(const std::filesystem::path& target);

// For the holder of the target folder's lock: replaces whatever stands at the sibling's name by
// a file of our own (create_own_file), writes and syncs it, and moves it over the target through
// rename_with_retry. The failure's text on error; a failure at the sibling names it.
std::expected<void, std::string> replace_file(const FolderLock& held,
                                              const std::filesystem::path& target,
                                              std::string_view bytes,
                                              std::string_view sibling_extension,
                                              FileAccess access = FileAccess::shared);

}  // namespace kestrune
