#pragma once
// Installing a downloaded update over the running program. A leftover sibling is removed first;
// the payload streams into a new sibling of the program (same folder, so the final rename stays on
// one file system), hashed as it arrives; once the signature holds, the sibling takes the program's
// permission bits, is flushed and renamed over the program, and the folder is flushed. On any
// failure the sibling is removed and the program is untouched. Renaming over a running program is
// fine on Linux.

#include <expected>
#include <filesystem>
#include <string>

#include "platform/updater/download_event.hpp"
#include "platform/updater/minisign.hpp"
#include "platform/updater/update_transfer.hpp"

namespace kestrune {

struct InstallRequest {
  std::string url;
  MinisignSignature signature;
  MinisignPublicKey key;
  std::filesystem::path program;  // the file replaced
  TransferLimits limits;
};

// "<program>.update" beside the program.
std::filesystem::path update_sibling_path(const std::filesystem::path& program);

// Removes "<program>.update" that an install cut short by the end of its process left behind
// (the process ends at once, so its own clean-up never ran). Whatever stands at that name goes,
// a link or FIFO included; a folder there is left alone.
void remove_update_leftover(const std::filesystem::path& program);

// A failure is one line of text; a folder the update cannot be written to is named in it.
std::expected<void, std::string> install_update(const InstallRequest& request,
                                                const DownloadEvents& events);

}  // namespace kestrune
