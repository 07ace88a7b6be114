// cache_usage and clear_cached_series: each does its file work in the command's pool job and
// answers the listing of the whole cache.

#include <expected>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "app/cache_tasks.hpp"
#include "app/call_context.hpp"
#include "app/command_error.hpp"
#include "app/commands.hpp"
#include "app/series_json.hpp"

namespace kestrune {
namespace {

void answer_listing(CallContext& context,
                    std::expected<std::vector<SeriesSummary>, StoreError> listing) {
  if (!listing) return context.reject(CommandError::store(std::move(listing.error())));
  context.resolve_json(cache_usage_json(std::move(*listing)));
}

}  // namespace

void cache_usage_command(CallContext& context) {
  const std::shared_ptr<const std::filesystem::path> data_dir = context.state().data_dir;
  answer_listing(context, cache_usage_task(*data_dir));
}

void clear_cached_series_command(CallContext& context) {
  const std::shared_ptr<const std::filesystem::path> data_dir = context.state().data_dir;
  auto key = context.arg("key", series_key_from_json);
  if (!key) return;
  answer_listing(context, clear_cached_series_task(*data_dir, *key));
}

}  // namespace kestrune
