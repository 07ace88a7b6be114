/*
 * Carries out the strategy library tasks over the store's JSON file. Save and delete share one
 * cycle: they take the store's in-process lock and then the folder lock, read the whole list,
 * change it in memory, and write it back through write_and_answer, which returns the list it
 * wrote. The listing reads the file directly and takes neither lock.
 */
#include "app/strategy_library.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "app/library_file.hpp"
#include "engine/unicode_trim.hpp"
#include "files/replace_file.hpp"

namespace kestrune {
namespace {

// The other processes on this data folder wait for it too.
std::expected<FolderLock, LibraryError> lock_library_folder(const StrategyStore& store) {
  auto held = lock_target_folder(store.path);
  // A failure to take the folder lock is wrapped as an io error.
  if (!held) return std::unexpected(LibraryError::io(std::move(held.error())));
  return std::move(*held);
}

std::expected<StrategyList, LibraryError> write_and_answer(const FolderLock& held,
                                                           const StrategyStore& store,
                                                           StrategyList list) {
  // On a failed write its error is returned and the changed list is dropped.
  if (auto written = strategy_file_writer(held, store.path, list); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return list;
}

}  // namespace

std::expected<StrategyList, LibraryError> saved_strategies_task(const StrategyStore& store) {
  return strategy_file_reader(store.path);
}

std::expected<StrategyList, LibraryError> save_strategy_task(StrategyStore& store,
                                                             StrategySpec spec) {
  // Trimming comes before the empty check, so a name of only white space is refused as unnamed.
  spec.name = std::string(trim_unicode_white_space(spec.name));
  if (spec.name.empty()) return std::unexpected(LibraryError::unnamed());

  // Both locks are held until return, so the write completes before another save or delete can
  // read.
  std::lock_guard guard(store.lock);
  auto held = lock_library_folder(store);
  if (!held) return std::unexpected(std::move(held.error()));
  auto list = strategy_file_reader(store.path);
  // A read failure is returned as is, and nothing is written.
  if (!list) return list;
  // Only the first entry with the exact name is replaced; any later duplicates stay.
  auto same_name = std::ranges::find(*list, spec.name, &StrategySpec::name);
  if (same_name != list->end()) {
    *same_name = std::move(spec);
  } else {
    list->push_back(std::move(spec));
  }
  // std::string orders by unsigned bytes, the names' UTF-8 order.
  std::ranges::stable_sort(*list, {}, &StrategySpec::name);
  return write_and_answer(*held, store, std::move(*list));
}

std::expected<StrategyList, LibraryError> delete_strategy_task(StrategyStore& store,
                                                               std::string_view name) {
  std::lock_guard guard(store.lock);
  auto held = lock_library_folder(store);
  if (!held) return std::unexpected(std::move(held.error()));
  auto list = strategy_file_reader(store.path);
  if (!list) return list;
  // When no name matches, the unchanged list is still written back.
  std::erase_if(*list, [name](const StrategySpec& spec) { return spec.name == name; });
  return write_and_answer(*held, store, std::move(*list));
}

}  // namespace kestrune
