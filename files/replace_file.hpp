#pragma once
// Replaces a whole file so that a reader sees the old content or the new, never a part: the
// bytes go to a sibling with another extension, are flushed to disk, and the sibling is moved
// over the target. A failure leaves the target as it was; the sibling may stay behind and is
// truncated by the next attempt.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/file_io.hpp"

namespace kestrune {

// The target's sibling: the same name with its extension replaced ("strategies.saving").
std::filesystem::path sibling_path(const std::filesystem::path& target, std::string_view extension);

// Creates the target's folder with its parents, then writes, syncs and moves the sibling over
// the target through rename_with_retry. The failure's text on error.
std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view bytes,
                                              std::string_view sibling_extension,
                                              FileAccess access = FileAccess::shared);

}  // namespace kestrune
