#pragma once
// The few file operations the application's own files need, on POSIX descriptors so that
// every failure keeps the system's error (a folder where a file should be reads as EISDIR,
// which an ifstream would hide). Failures are texts: "<message> (os error N)".

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrune {

// An open descriptor, closed when the handle goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

enum class FileAccess : unsigned char {
  shared,      // the usual mode under the process's umask
  owner_only,  // 0600, for files that hold a secret
};

// The whole file; nothing when the file, or a folder on its path, does not exist. A link is
// followed (a user may keep the file elsewhere); a FIFO, socket or device is refused without
// waiting on it, as "<path> is not a regular file".
std::expected<std::optional<std::string>, std::string> read_file_if_exists(
    const std::filesystem::path& path);

// Creates the folder and its missing parents with mode 0700; a folder that exists is fine.
std::expected<void, std::string> create_folders(const std::filesystem::path& folder);

// Opens a regular file for writing where the user chose, following a link, creating the file
// or emptying it. A FIFO, socket or device there is refused without waiting on it, as for
// read_file_if_exists.
std::expected<FileHandle, std::string> create_or_truncate(const std::filesystem::path& path);

// Creates a new regular file of our own at `path` for a caller that alone may use that name:
// whatever stands there is removed first (a link is removed, never followed; a FIFO or socket
// is never opened; an empty folder goes too), and the create is exclusive. A folder that holds
// something is refused with EISDIR. An owner_only file is mode 0600 from its creation on.
std::expected<FileHandle, std::string> create_own_file(const std::filesystem::path& path,
                                                       FileAccess access = FileAccess::shared);

// Writes every byte, retrying interrupted writes; a write that accepts nothing fails with
// "failed to write whole buffer".
std::expected<void, std::string> write_all(const FileHandle& file, std::string_view bytes);

// Flushes the file's data to stable storage.
std::expected<void, std::string> sync_file(const FileHandle& file);

}  // namespace kestrune
