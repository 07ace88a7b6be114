/*
 * Carries out the save step of a CSV export. The dialog is asked for a location, and no location
 * is taken as a cancel. A location that is not a filesystem path is refused. Otherwise the file is
 * created or truncated and the text is written whole. saved_path_json turns the outcome into the
 * command's answer text.
 */
#include "app/csv_save.hpp"

#include <utility>
#include <variant>

#include "app/lossy_utf8.hpp"
#include "files/file_io.hpp"
#include "json/write.hpp"

namespace kestrune {

SaveDialogRequest csv_save_request(std::string_view suggested_name) {
  return {std::string(suggested_name), {{"CSV", {"csv"}}}};
}

std::expected<std::optional<std::string>, std::string> save_csv_via_dialog(
    SaveDialog& dialog, std::string_view suggested_name, std::string_view text) {
  std::optional<SaveLocation> location = dialog.ask(csv_save_request(suggested_name));
  // A cancel is a success holding no path, so the command can tell it apart from a failed write.
  if (!location) return std::optional<std::string>{};
  const auto* path = std::get_if<std::filesystem::path>(&*location);
  if (path == nullptr) return std::unexpected("URL is not a valid path");
  {
    auto file = create_or_truncate(*path);
    if (!file) return std::unexpected(std::move(file.error()));
    if (auto written = write_all(*file, text); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }
  // The native path bytes are converted lossily, so a path that is not UTF-8 still yields text.
  return std::optional<std::string>{lossy_utf8(path->native())};
}

std::string saved_path_json(const std::optional<std::string>& path) {
  // Nothing saved gives the bare literal null; otherwise the path is escaped as a JSON string.
  if (!path) return "null";
  std::string text;
  json::write_json_string(text, *path);
  return text;
}

}  // namespace kestrune
