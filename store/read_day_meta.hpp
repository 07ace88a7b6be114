#pragma once
// Opens a day file and reads its metadata from the footer alone. A damaged file (footer
// unreadable, no "kestrune.day" entry, metadata unreadable or out of range, row counts that
// disagree) is removed here, so the next load fetches that day again; a file of another format
// version is left alone.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "files/file_io.hpp"
#include "parquet/byte_source.hpp"
#include "parquet/footer.hpp"
#include "store/day_meta.hpp"
#include "store/store_error.hpp"

namespace kestrune {

// A day file that answered present: open, its footer read, its metadata understood. The day
// reader reads the rows through the same descriptor.
struct OpenDayFile {
  FileHandle file;
  std::uint64_t size = 0;
  parquet::Footer footer;
  DayMeta meta;

  parquet::ByteSource source() const { return parquet::ByteSource::of_descriptor(file.fd(), size); }
};

// Removes one file; a default error code means success.
using RemoveFile = std::function<std::error_code(const std::filesystem::path&)>;

// What opening a day file found: the open file, or nothing (absent, another format version, or
// damaged and now removed, with why in `damage`).
struct OpenedDay {
  std::optional<OpenDayFile> file;
  std::optional<std::string> damage;
  bool other_version = false;  // present, of another format version, left alone
};

std::expected<OpenedDay, StoreError> open_day_file(const std::filesystem::path& path);
std::expected<OpenedDay, StoreError> open_day_file(const std::filesystem::path& path,
                                                   const RemoveFile& remove);

// Removes a day file found damaged; one already gone counts as removed. io with the path
// otherwise.
std::expected<void, StoreError> remove_damaged_day_file(const std::filesystem::path& path);

// Present, or nothing when the file is absent, was damaged and is now removed (or found gone
// while removing it), or holds another format version. io when the file cannot be opened
// (other than absent), is not a regular file, cannot be read, or cannot be removed.
std::expected<std::optional<OpenDayFile>, StoreError> read_day_meta(
    const std::filesystem::path& path);

// The same with the removal supplied (tests make it fail).
std::expected<std::optional<OpenDayFile>, StoreError> read_day_meta(
    const std::filesystem::path& path, const RemoveFile& remove);

}  // namespace kestrune
