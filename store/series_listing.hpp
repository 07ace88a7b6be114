#pragma once
// What the cache holds, one summary per series folder, read from the day files' metadata. The
// walk is sequential; folder and file names are never parsed, only ".parquet" is looked for.

#include <expected>
#include <filesystem>
#include <vector>

#include "engine/series.hpp"
#include "store/store_error.hpp"

namespace kestrune {

// The entries of `folder` that are folders (links followed), sorted by path. A missing folder
// has none; an entry whose metadata cannot be read is skipped; a listing that fails otherwise
// is io with the folder's path.
std::expected<std::vector<std::filesystem::path>, StoreError> list_subdirs(
    const std::filesystem::path& folder);

// Every series folder chains/*/* with at least one readable day file, sorted by option root
// (bytes) and then interval. A series is named by the metadata of its earliest day. Damaged
// day files met on the way are removed and not counted; files of another format version are
// kept and not counted. The first io error ends the listing.
std::expected<std::vector<SeriesSummary>, StoreError> list_cached_series(
    const std::filesystem::path& data_dir);

}  // namespace kestrune
