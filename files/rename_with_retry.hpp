#pragma once
// The last step of every file replacement: moves a finished sibling over its target. A move
// that fails for any reason but a missing file is tried again after a short sleep, because a
// reader or a virus scanner may hold the target for a moment; at most five moves and 500 ms
// of sleeping in all.

#include <expected>
#include <filesystem>
#include <functional>
#include <system_error>

#include "engine/sleep_for.hpp"

namespace kestrune {

// One move that replaces an existing target; a default error code means success.
using MoveFile = std::function<std::error_code(const std::filesystem::path& from,
                                               const std::filesystem::path& to)>;

// Nothing on success, else the error of the attempt that ended it. Nothing is removed on
// failure: the sibling stays and the target keeps its old content.
std::expected<void, std::error_code> rename_with_retry(const std::filesystem::path& from,
                                                       const std::filesystem::path& to);

// The same with the move and the sleep supplied (tests count attempts and sleeps).
std::expected<void, std::error_code> rename_with_retry(const std::filesystem::path& from,
                                                       const std::filesystem::path& to,
                                                       const MoveFile& move, const SleepFor& sleep);

}  // namespace kestrune
