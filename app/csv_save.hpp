#pragma once
// The last step of every CSV export: ask where to save, then write the finished text there.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/save_dialog.hpp"

namespace kestrune {

// The dialog's request: the suggested name and one filter, "CSV" with the extension "csv".
SaveDialogRequest csv_save_request(std::string_view suggested_name);

// The saved path as UTF-8 text (ill-formed parts as U+FFFD), exactly as the dialog chose it;
// nothing when the user cancelled (no file is made); or why the file was not written, which
// the command answers as kind save. The file is created or truncated and written whole; a
// failed write leaves what was written. A FIFO, socket or device at the chosen path is refused
// without waiting on it. Throws when the dialog drops the request.
std::expected<std::optional<std::string>, std::string> save_csv_via_dialog(
    SaveDialog& dialog, std::string_view suggested_name, std::string_view text);

// The answer of an export: the path as a JSON string, or null when nothing was saved.
std::string saved_path_json(const std::optional<std::string>& path);

}  // namespace kestrune
