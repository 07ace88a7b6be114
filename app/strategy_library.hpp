#pragma once
// The blocking work of the library commands. Save and delete hold the store's lock and the
// lock of the file's folder, which other processes on the data folder respect, from before
// their read to after the new file is in place, so their cycles never interleave; the listing
// takes no lock and sees the old file or the new one, since files are replaced by a move.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.hpp"
#include "app/library_error.hpp"
#include "engine/strategy.hpp"

namespace kestrune {

using StrategyList = std::vector<StrategySpec>;

// The library in file order.
std::expected<StrategyList, LibraryError> saved_strategies_task(const StrategyStore& store);

// Stores `spec` under its name trimmed of white space: replaces the first entry of that exact
// name or appends, then sorts by the names' bytes. An empty trimmed name is unnamed, refused
// before the lock is taken or the file read.
std::expected<StrategyList, LibraryError> save_strategy_task(StrategyStore& store,
                                                             StrategySpec spec);

// Removes every entry named exactly `name` (not trimmed), keeps the order, and always rewrites
// the file.
std::expected<StrategyList, LibraryError> delete_strategy_task(StrategyStore& store,
                                                               std::string_view name);

}  // namespace kestrune
