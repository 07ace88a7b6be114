#pragma once
// The host's save-file dialog as the exports see it. The export's pool thread asks and waits;
// the host shows the dialog on its main loop (the window host a GtkFileChooserNative, the
// loopback test host an answer from its options). A request the host drops without answering
// makes `ask` throw, so the export ends as a fault instead of waiting for ever.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

struct SaveDialogFilter {
  std::string name;                     // "CSV"
  std::vector<std::string> extensions;  // without the dot: "csv"
  friend bool operator==(const SaveDialogFilter&, const SaveDialogFilter&) = default;
};

// No title, starting folder or owner: the platform's defaults apply.
struct SaveDialogRequest {
  std::string suggested_name;
  std::vector<SaveDialogFilter> filters;
  friend bool operator==(const SaveDialogRequest&, const SaveDialogRequest&) = default;
};

// A chosen location that is not a local file (a URI of another scheme).
struct NonLocalLocation {
  std::string uri;
  friend bool operator==(const NonLocalLocation&, const NonLocalLocation&) = default;
};

using SaveLocation = std::variant<std::filesystem::path, NonLocalLocation>;

class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Blocks until the user answers: the chosen location, or nothing when cancelled. Never
  // called on the host's main thread.
  virtual std::optional<SaveLocation> ask(const SaveDialogRequest& request) = 0;
};

}  // namespace kestrune
