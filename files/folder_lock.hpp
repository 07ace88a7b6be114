#pragma once
// Writers that share a folder take turns, in this process or in another on the same data
// folder: each holds an advisory lock (flock) on the folder itself for the whole of its
// read-modify-write. The lock needs no file of its own, so readers never meet one, and it goes
// with the process when it dies. Readers take no lock: files come into place whole, by a rename.

#include <expected>
#include <filesystem>
#include <string>
#include <utility>

#include "files/file_io.hpp"

namespace kestrune {

class FolderLock {
 public:
  // Waits until no one else holds `folder`, which must exist. A folder removed (and perhaps
  // made again) while we waited is opened anew. The system's error text on failure.
  static std::expected<FolderLock, std::string> acquire(const std::filesystem::path& folder);

 private:
  explicit FolderLock(FileHandle folder) : folder_(std::move(folder)) {}

  FileHandle folder_;  // the lock goes with the descriptor
};

}  // namespace kestrune
