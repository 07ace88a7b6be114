/*
 * Resolves the data folder. The environment is tried first, XDG_DATA_HOME before HOME. If neither
 * gives an absolute path, the home folder is read from the account database through getpwuid_r. A
 * candidate that is unset or relative is skipped, and the search moves on to the next source.
 */
#include "app/data_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/app_config.hpp"

namespace kestrune {
namespace {

std::optional<std::filesystem::path> absolute_path(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::filesystem::path path(text);
  // A relative or empty value is refused, so the search falls through to the next source.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> account_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the size has no set limit, and 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r can return 0 with `found` null when the uid has no entry, so both cases count as no
  // home.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return std::nullopt;
  }
  return absolute_path(found->pw_dir);
}

std::filesystem::path under_share(const std::filesystem::path& home) {
  return home / ".local" / "share" / AppConfig::identifier;
}

}  // namespace

std::optional<std::filesystem::path> data_dir_from_environment(const EnvLookup& env) {
  // The XDG folder gets the identifier directly, without the .local/share part used under a home
  // folder.
  if (auto xdg = absolute_path(env("XDG_DATA_HOME"))) return *xdg / AppConfig::identifier;
  if (auto home = absolute_path(env("HOME"))) return under_share(*home);
  return std::nullopt;
}

std::optional<std::filesystem::path> resolve_data_dir() {
  if (auto dir = data_dir_from_environment([](const char* name) { return std::getenv(name); })) {
    return dir;
  }
  if (auto home = account_home()) return under_share(*home);
  return std::nullopt;
}

}  // namespace kestrune
