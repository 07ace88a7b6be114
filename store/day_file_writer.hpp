#pragma once
// Writes one day file: the whole day under <stem>.writing, synced, then moved over
// <stem>.parquet, so a reader sees the old day file or the new one, never a part. The series'
// write lock is held meanwhile, so no other writer shares the temporary. A failed write leaves
// the temporary file behind (the next writer of the series removes it) and the final file as
// it was. No folder is created: the series folder must exist.

#include <expected>
#include <filesystem>
#include <span>

#include "engine/chain.hpp"
#include "files/rename_with_retry.hpp"
#include "store/day_meta.hpp"
#include "store/series_write_lock.hpp"
#include "store/store_error.hpp"

namespace kestrune {

// `meta` has every member set but price_scale, which the writer chooses; the rows come from the
// snapshots themselves. Takes the series' write lock (the folder of `path`) for the write.
// Errors: io with the temporary path when the lock cannot be taken or the temporary cannot be
// created (a folder holds its name) or synced, format with the temporary path when the Parquet
// writing fails (its writes included), io with the final path and the last attempt's error when the
// rename fails.
std::expected<void, StoreError> write_day_file(const std::filesystem::path& path,
                                               const DayMeta& meta,
                                               std::span<const ChainSnapshot* const> snapshots);

// The same under a write lock the caller holds on the folder of `path`.
std::expected<void, StoreError> write_day_file(const SeriesWriteLock& lock,
                                               const std::filesystem::path& path,
                                               const DayMeta& meta,
                                               std::span<const ChainSnapshot* const> snapshots);

// The same with the rename's move and sleep supplied.
std::expected<void, StoreError> write_day_file(const std::filesystem::path& path,
                                               const DayMeta& meta,
                                               std::span<const ChainSnapshot* const> snapshots,
                                               const MoveFile& move, const SleepFor& sleep);

}  // namespace kestrune
