#include "files/replace_file.hpp"

#include "files/os_error.hpp"
#include "files/rename_with_retry.hpp"

namespace kestrune {

std::filesystem::path sibling_path(const std::filesystem::path& target,
                                   std::string_view extension) {
  std::filesystem::path sibling = target;
  sibling.replace_extension(extension);
  return sibling;
}

std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view bytes,
                                              std::string_view sibling_extension,
                                              FileAccess access) {
  if (auto made = create_folders(target.parent_path()); !made) return made;
  const std::filesystem::path sibling = sibling_path(target, sibling_extension);
  {
    auto file = create_or_truncate(sibling, access);
    if (!file) return std::unexpected(std::move(file.error()));
    if (auto written = write_all(*file, bytes); !written) return written;
    if (auto synced = sync_file(*file); !synced) return synced;
  }
  if (auto moved = rename_with_retry(sibling, target); !moved) {
    return std::unexpected(os_error_text(moved.error()));
  }
  return {};
}

}  // namespace kestrune
