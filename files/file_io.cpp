/*
 * Wraps POSIX open, read, write, fsync and friends for the application's files, returning
 * std::expected whose error is the system's text from os_error_text. Every open uses O_NONBLOCK,
 * and check_regular runs before any read, write or truncate. This way a FIFO, socket or device is
 * refused instead of being waited on. FileHandle owns each descriptor and closes it on
 * destruction, including on every early error return.
 */
#include "files/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/os_error.hpp"

namespace kestrune {
namespace {

// Reads errno when called, so it must run before any other call that could change errno.
std::unexpected<std::string> last_os_error() {
  return std::unexpected(os_error_text(errno));
}

std::unexpected<std::string> not_regular(const std::filesystem::path& path) {
  return std::unexpected(path.string() + " is not a regular file");
}

// Opening a socket fails with ENXIO: it is no file, not a missing device.
std::unexpected<std::string> open_failure(const std::filesystem::path& path) {
  if (errno == ENXIO) return not_regular(path);
  return last_os_error();
}

// A folder is EISDIR, as reading or writing it would be; a FIFO, socket or device is refused
// before anything waits on it.
std::expected<void, std::string> check_regular(const FileHandle& file,
                                               const std::filesystem::path& path) {
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) return last_os_error();
  if (S_ISDIR(info.st_mode)) return std::unexpected(os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return not_regular(path);
  return {};
}

// stat follows links, so a link to a folder counts as a folder.
bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Closes the descriptor this handle already holds before taking the other's. The self check keeps
// a self-move from closing its own descriptor.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::optional<std::string>, std::string> read_file_if_exists(
    const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO with no writer would block here before check_regular could
  // refuse it.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.fd() < 0) {
    // A missing file, or a missing folder on its path, is not an error: the caller gets an empty
    // optional.
    if (errno == ENOENT) return std::optional<std::string>{};
    return open_failure(path);
  }
  if (auto regular = check_regular(file, path); !regular) return std::unexpected(regular.error());
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.fd(), buffer, sizeof buffer);
    if (got < 0) {
      // A read interrupted by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return std::optional<std::string>{std::move(bytes)};
}

// Makes each prefix of the path in turn. For "/a/b" the prefixes are "/", which is skipped as the
// root, then "/a", then "/a/b". An existing folder passes, but a file at "/a" fails with EEXIST.
std::expected<void, std::string> create_folders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const std::filesystem::path& part : folder) {
    partial /= part;
    if (partial.empty() || partial == partial.root_path()) continue;
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    // errno is saved because is_folder calls stat, which may overwrite it.
    const int error = errno;
    if (error == EEXIST && is_folder(partial)) continue;
    return std::unexpected(os_error_text(error));
  }
  return {};
}

std::expected<FileHandle, std::string> create_or_truncate(const std::filesystem::path& path) {
  // Not truncated on open: what stands there is checked first.
  FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
  if (file.fd() < 0) return open_failure(path);
  if (auto regular = check_regular(file, path); !regular) return std::unexpected(regular.error());
  // Emptied only after check_regular has accepted the file.
  if (::ftruncate(file.fd(), 0) != 0) return last_os_error();
  return file;
}

std::expected<FileHandle, std::string> create_own_file(const std::filesystem::path& path,
                                                       FileAccess access) {
  // unlink removes a link itself, never its target. A missing name is fine. A folder there makes
  // unlink fail with EISDIR, which leads to the rmdir try.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    if (errno != EISDIR) return last_os_error();
    ::rmdir(path.c_str());  // a folder that is not empty stays, and fails the create below
  }
  // O_EXCL together with O_NOFOLLOW means that anything which reappeared at the name since the
  // unlink makes the open fail instead of being reused.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const mode_t mode = access == FileAccess::owner_only ? 0600 : 0666;
  FileHandle file(::open(path.c_str(), kFlags, mode));
  if (file.fd() < 0) {
    // errno is saved before lstat can overwrite it. A non-empty folder left by the failed rmdir
    // shows up as EEXIST and is reported as EISDIR.
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      return std::unexpected(os_error_text(EISDIR));
    }
    return std::unexpected(os_error_text(error));
  }
  if (auto regular = check_regular(file, path); !regular) return std::unexpected(regular.error());
  // The process's umask may have taken more than the group's and others' bits.
  if (access == FileAccess::owner_only && ::fchmod(file.fd(), 0600) != 0) return last_os_error();
  return file;
}

std::expected<void, std::string> write_all(const FileHandle& file, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may accept only part of the buffer. The loop drops the bytes written and writes the
    // rest.
    const ssize_t written = ::write(file.fd(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (written == 0) return std::unexpected("failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, std::string> sync_file(const FileHandle& file) {
  // fsync is retried while a signal interrupts it.
  while (::fsync(file.fd()) != 0) {
    if (errno != EINTR) return last_os_error();
  }
  return {};
}

}  // namespace kestrune
