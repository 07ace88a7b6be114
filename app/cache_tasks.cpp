#include "app/cache_tasks.hpp"

#include <system_error>
#include <utility>

#include "files/os_error.hpp"
#include "store/cache_layout.hpp"
#include "store/series_listing.hpp"

namespace kestrune {
namespace {

// A load storing days in the series renames temporaries into place and creates new ones while
// the folder is emptied: a pass that meets an entry gone or a folder refilled goes again.
constexpr int kRemovalPasses = 8;

std::error_code remove_series_folder(const std::filesystem::path& folder) {
  std::error_code failure;
  for (int pass = 0; pass < kRemovalPasses; ++pass) {
    failure.clear();
    std::filesystem::remove_all(folder, failure);
    if (failure != std::errc::no_such_file_or_directory &&
        failure != std::errc::directory_not_empty) {
      break;
    }
  }
  return failure;
}

}  // namespace

std::expected<std::vector<SeriesSummary>, StoreError> cache_usage_task(
    const std::filesystem::path& data_dir) {
  return list_cached_series(data_dir);
}

std::expected<std::vector<SeriesSummary>, StoreError> clear_cached_series_task(
    const std::filesystem::path& data_dir, const SeriesKey& key) {
  auto folder = series_dir(data_dir, key);
  if (!folder) return std::unexpected(std::move(folder.error()));
  if (const std::error_code failure = remove_series_folder(*folder)) {
    return std::unexpected(StoreError::io(folder->string(), os_error_text(failure)));
  }
  return list_cached_series(data_dir);
}

}  // namespace kestrune
