#pragma once
// "strategies.json", the saved-strategy library: the file is the library's only state, read
// whole by every command and replaced whole by every change. Its text is the strategies' JSON
// form, pretty-printed with two-space indents, LF line ends and no final LF ("[]" when empty).

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app/library_error.hpp"
#include "engine/strategy.hpp"
#include "files/folder_lock.hpp"

namespace kestrune {

// The list as stored, in file order. A missing file (or folder) is the empty list and nothing
// is created; a file that cannot be read, or is no regular file, is io naming it; one that does
// not parse is malformed with the reader's message and position.
std::expected<std::vector<StrategySpec>, LibraryError> strategy_file_reader(
    const std::filesystem::path& path);

// The file's exact text for a list.
std::string strategy_file_text(const std::vector<StrategySpec>& strategies);

// For the holder of the lock of the file's folder: replaces the file by the list through the
// sibling "strategies.saving"; io on failure, and the file is then as it was.
std::expected<void, LibraryError> strategy_file_writer(const FolderLock& held,
                                                       const std::filesystem::path& path,
                                                       const std::vector<StrategySpec>& strategies);

}  // namespace kestrune
