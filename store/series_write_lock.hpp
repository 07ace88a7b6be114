#pragma once
// Writers of one series take turns, in this process or in another sharing the data folder:
// each holds an advisory lock on the series folder itself for as long as its temporaries
// exist. So no two writers ever share a temporary, and whoever holds the lock knows that a
// temporary found in the folder belongs to a writer that died, and removes it. Readers take
// no lock: a day file only ever comes into place whole, by a rename.

#include <expected>
#include <filesystem>

#include "files/folder_lock.hpp"
#include "store/store_error.hpp"

namespace kestrune {

class SeriesWriteLock {
 public:
  // Waits until no other writer holds the folder, then removes the temporaries ("*.writing")
  // left there by writers that died. io errors: naming `temporary` (the first file the writer
  // would create) when the folder cannot be opened or locked, naming a leftover that cannot
  // be removed.
  static std::expected<SeriesWriteLock, StoreError> acquire(const std::filesystem::path& folder,
                                                            const std::filesystem::path& temporary);

 private:
  explicit SeriesWriteLock(FolderLock folder) : folder_(std::move(folder)) {}

  FolderLock folder_;
};

}  // namespace kestrune
