#include "store/read_day_meta.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "store/os_error.hpp"

namespace kestrune {
namespace {

using Outcome = std::expected<std::optional<OpenDayFile>, StoreError>;

std::error_code unlink_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0) return {};
  return {errno, std::system_category()};
}

StoreError io_error(const std::filesystem::path& path, std::string cause) {
  return StoreError::io(path.string(), std::move(cause));
}

// Close first, then remove; a file already gone counts as removed (a listing beside a load
// may meet the same damaged file).
Outcome discard(FileHandle file, const std::filesystem::path& path, const RemoveFile& remove) {
  file = FileHandle();
  const std::error_code removed = remove(path);
  if (removed && removed != std::errc::no_such_file_or_directory) {
    return std::unexpected(io_error(path, os_error_text(removed)));
  }
  return std::nullopt;
}

// The "kestrune.day" value: the first entry of that key, when it has a value.
const std::string* day_meta_entry(const parquet::FileMetaData& metadata) {
  for (const parquet::KeyValue& entry : metadata.key_value_metadata) {
    if (entry.key == kDayMetaKey) return entry.value ? &*entry.value : nullptr;
  }
  return nullptr;
}

}  // namespace

Outcome read_day_meta(const std::filesystem::path& path) {
  return read_day_meta(path, unlink_file);
}

Outcome read_day_meta(const std::filesystem::path& path, const RemoveFile& remove) {
  // Non-blocking, so that a FIFO under a day file's name cannot hold the open.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.fd() < 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(io_error(path, os_error_text(errno)));
  }
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) return std::unexpected(io_error(path, os_error_text(errno)));
  if (S_ISDIR(info.st_mode)) return std::unexpected(io_error(path, os_error_text(EISDIR)));
  if (!S_ISREG(info.st_mode)) return std::unexpected(io_error(path, "not a regular file"));

  const auto size = static_cast<std::uint64_t>(info.st_size);
  auto footer = parquet::read_footer(parquet::ByteSource::of_descriptor(file.fd(), size));
  if (!footer) {
    if (footer.error().kind == parquet::ReadError::Kind::io) {
      return std::unexpected(io_error(path, os_error_text(footer.error().os_error)));
    }
    return discard(std::move(file), path, remove);
  }
  const std::string* entry = day_meta_entry(footer->metadata);
  if (entry == nullptr) return discard(std::move(file), path, remove);
  auto meta = day_meta_from_text(*entry);
  if (!meta) return discard(std::move(file), path, remove);
  if (meta->format_version != kDayFormatVersion) return std::nullopt;
  return OpenDayFile{std::move(file), size, std::move(*footer), std::move(*meta)};
}

}  // namespace kestrune
