#pragma once
// One window per data folder: the window is a unique GtkApplication whose id is the product
// identifier (the desktop file's name) for the usual data folder, and the identifier with a
// mark of the folder's path for any other, so windows on different folders never meet.

#include <filesystem>
#include <optional>
#include <string>

namespace kestrune {

std::string window_application_id(const std::filesystem::path& data_dir,
                                  const std::optional<std::filesystem::path>& usual_data_dir);

// $HOME/.local/share/it.tarvon.kestrune, what the data folder is when XDG_DATA_HOME is unset.
std::optional<std::filesystem::path> usual_data_dir();

// A restart starts the new window while the old one still holds the id; the new one takes the
// id over, which the environment variable below tells it. Read once, and removed so that it
// reaches no other program.
inline constexpr std::string_view kReplaceWindowVariable = "KESTRUNE_REPLACE_WINDOW";
bool take_replace_request();

}  // namespace kestrune
