#include "app/cache_tasks.hpp"

#include <system_error>
#include <utility>

#include "files/os_error.hpp"
#include "store/cache_layout.hpp"
#include "store/series_listing.hpp"

namespace kestrune {

std::expected<std::vector<SeriesSummary>, StoreError> cache_usage_task(
    const std::filesystem::path& data_dir) {
  return list_cached_series(data_dir);
}

std::expected<std::vector<SeriesSummary>, StoreError> clear_cached_series_task(
    const std::filesystem::path& data_dir, const SeriesKey& key) {
  auto folder = series_dir(data_dir, key);
  if (!folder) return std::unexpected(std::move(folder.error()));
  std::error_code failure;
  std::filesystem::remove_all(*folder, failure);
  if (failure) return std::unexpected(StoreError::io(folder->string(), os_error_text(failure)));
  return list_cached_series(data_dir);
}

}  // namespace kestrune
