/*
 * Downloads an update into a new file beside the program, checks its minisign signature against a
 * hash taken while the bytes arrived, and renames the file over the program. SiblingFile owns that
 * new file. Its destructor closes the file and unlinks the path unless placed() was called, so
 * every early return in install_update throws the partial download away. download connects
 * update_http_get's sink to the sibling and to a BackgroundHasher, and reports DownloadEvents as
 * it goes. install_update then verifies the download, copies the permission bits, flushes the
 * file, renames it and flushes the folder, in that order.
 */
#include "platform/updater/update_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/file_io.hpp"
#include "files/os_error.hpp"
#include "files/rename_with_retry.hpp"
#include "platform/updater/background_hasher.hpp"

namespace kestrune {
namespace {

// Removes the sibling unless the install got as far as renaming it into place.
class SiblingFile {
 public:
  explicit SiblingFile(std::filesystem::path path) : path_(std::move(path)) {}
  SiblingFile(const SiblingFile&) = delete;
  SiblingFile& operator=(const SiblingFile&) = delete;
  ~SiblingFile() {
    // The descriptor is closed first, and the unlink happens only if the rename never did. After a
    // rename the sibling's name no longer exists.
    file_ = FileHandle();
    if (!placed_) ::unlink(path_.c_str());
  }

  std::expected<void, std::string> open() {
    // O_EXCL with O_NOFOLLOW refuses any file or link already at the name, which is why
    // install_update removes a leftover first. Mode 0600 keeps the file private until fchmod gives
    // it the program's bits.
    file_ = FileHandle(
        ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file_.fd() < 0) return std::unexpected(os_error_text(errno));
    return {};
  }
  const FileHandle& file() const { return file_; }
  const std::filesystem::path& path() const { return path_; }
  void placed() { placed_ = true; }

 private:
  std::filesystem::path path_;
  FileHandle file_;
  bool placed_ = false;
};

// Hands a descriptor on the folder itself to sync_file, so the folder's entries, the finished
// rename included, are flushed.
std::expected<void, std::string> sync_folder(const std::filesystem::path& folder) {
  FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.fd() < 0) return std::unexpected(os_error_text(errno));
  return sync_file(handle);
}

std::expected<void, std::string> download(const InstallRequest& request, const SiblingFile& sibling,
                                          const DownloadEvents& events, Blake2b512& hash) {
  BackgroundHasher hasher;
  TransferSink sink{
      .started = [&](std::optional<std::uint64_t> length) -> std::expected<void, std::string> {
        events(DownloadStarted{length});
        return {};
      },
      .chunk = [&](std::span<const std::uint8_t> bytes) -> std::expected<void, std::string> {
        // Each chunk goes to the hasher and then to the file, so the digest covers the bytes being
        // written. A failed write returns an error, which ends the whole transfer.
        hasher.update(bytes);
        auto written =
            write_all(sibling.file(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        if (!written)
          return std::unexpected("cannot write " + sibling.path().string() + ": " +
                                 written.error());
        events(DownloadProgress{bytes.size()});
        return {};
      },
  };
  // update_http_get's errors begin with the address, so this reads "cannot download the update
  // from <address>: <cause>". `hash` is set only when the transfer succeeded.
  auto got = update_http_get(request.url, request.limits, sink);
  if (!got) return std::unexpected("cannot download the update from " + got.error());
  events(DownloadFinished{});
  hash = hasher.finish();
  return {};
}

}  // namespace

std::filesystem::path update_sibling_path(const std::filesystem::path& program) {
  std::filesystem::path sibling = program;
  sibling += ".update";
  return sibling;
}

void remove_update_leftover(const std::filesystem::path& program) {
  ::unlink(update_sibling_path(program).c_str());
}

std::expected<void, std::string> install_update(const InstallRequest& request,
                                                const DownloadEvents& events) {
  // The program's mode is read first. This fails early when the program is missing, and the mode
  // gives the sibling its permission bits later.
  struct stat program {};
  if (::stat(request.program.c_str(), &program) != 0) {
    return std::unexpected("cannot find the program " + request.program.string() + ": " +
                           os_error_text(errno));
  }
  const std::filesystem::path folder = request.program.parent_path();
  // Needed before opening, because the O_EXCL open fails on any name left over from an install
  // that was cut short.
  remove_update_leftover(request.program);
  SiblingFile sibling(update_sibling_path(request.program));
  if (auto opened = sibling.open(); !opened) {
    return std::unexpected("cannot write the update into " + folder.string() + ": " +
                           opened.error());
  }
  Blake2b512 hash{};
  if (auto downloaded = download(request, sibling, events, hash); !downloaded) return downloaded;
  if (auto verified = verify_minisign(request.key, request.signature, hash); !verified) {
    return verified;
  }
  // The mask keeps only the permission bits and drops the file type and setuid, setgid and sticky
  // bits. For example, 0104755 gives 0755.
  if (::fchmod(sibling.file().fd(), program.st_mode & 0777) != 0) {
    return std::unexpected("cannot set the update's permissions: " + os_error_text(errno));
  }
  // Flushed before the rename, so the program's name is moved onto data that is already on disk.
  if (auto synced = sync_file(sibling.file()); !synced) {
    return std::unexpected("cannot flush the update: " + synced.error());
  }
  // rename_with_retry reports an error number, which os_error_text turns into words here.
  if (auto moved = rename_with_retry(sibling.path(), request.program); !moved) {
    return std::unexpected("cannot put the update in place of " + request.program.string() + ": " +
                           os_error_text(moved.error()));
  }
  // From here the destructor must not unlink. If the folder flush fails, the new program is still
  // in place and the error says so.
  sibling.placed();
  if (auto synced = sync_folder(folder); !synced) {
    return std::unexpected("the update is in place, but " + folder.string() +
                           " could not be flushed: " + synced.error());
  }
  return {};
}

}  // namespace kestrune
