#pragma once
// Where the application keeps its files: $XDG_DATA_HOME/it.tarvon.kestrune when that variable
// is an absolute path, else $HOME/.local/share/it.tarvon.kestrune, else the same under the
// account's home folder. Nothing is created here; the first write creates the folders.

#include <filesystem>
#include <functional>
#include <optional>

namespace kestrune {

using EnvLookup = std::function<const char*(const char* name)>;

// From the environment alone; nothing when neither variable gives an absolute path.
std::optional<std::filesystem::path> data_dir_from_environment(const EnvLookup& env);

// The process's data folder: the environment, then the account database.
std::optional<std::filesystem::path> resolve_data_dir();

}  // namespace kestrune
