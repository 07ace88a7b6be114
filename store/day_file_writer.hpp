#pragma once
// Writes one day file: the whole day under <stem>.writing, synced, then moved over
// <stem>.parquet, so a reader sees the old day file or the new one, never a part. A failed
// write leaves the temporary file behind (the next write of that day truncates it) and the
// final file as it was. No folder is created: the series folder must exist.

#include <expected>
#include <filesystem>
#include <span>

#include "engine/chain.hpp"
#include "store/day_meta.hpp"
#include "store/rename_with_retry.hpp"
#include "store/store_error.hpp"

namespace kestrune {

// `meta` has every member set but price_scale, which the writer chooses; the rows come from the
// snapshots themselves. Errors: io with the temporary path when it cannot be created or
// synced, format with the temporary path when the Parquet writing fails (its writes
// included), io with the final path and the last attempt's error when the rename fails.
std::expected<void, StoreError> write_day_file(const std::filesystem::path& path,
                                               const DayMeta& meta,
                                               std::span<const ChainSnapshot* const> snapshots);

// The same with the rename's move and sleep supplied.
std::expected<void, StoreError> write_day_file(const std::filesystem::path& path,
                                               const DayMeta& meta,
                                               std::span<const ChainSnapshot* const> snapshots,
                                               const MoveFile& move, const SleepFor& sleep);

}  // namespace kestrune
