#pragma once
// "data-settings.json": the saved Databento key and whether the service listed OPRA.PILLAR for
// it when it was saved. The file holds a secret, so it is written owner-only and its key never
// appears in an answer or an error text.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "app/settings_error.hpp"

namespace kestrune {

struct DataSettings {
  std::optional<std::string> databento_key;  // stored trimmed and never empty by the writer
  bool databento_serves_opra = false;        // never true without a key when written here

  friend bool operator==(const DataSettings&, const DataSettings&) = default;
};

// The settings in the file; the default (no key, false) when there is no file. Takes no lock:
// the file is only ever replaced whole. A missing member is its default, a null key is no key,
// members of other names are skipped; a key is taken as stored (an empty text is a key).
// Anything the reader refuses (an empty file, a byte-order mark, a member given twice, a wrong
// type) is malformed with the reader's message and position; other read failures, a FIFO or
// other object that is no regular file among them, are io naming the file.
std::expected<DataSettings, SettingsError> read_data_settings(const std::filesystem::path& path);

// The file's exact bytes: two-space indents, LF line ends, no final LF, both members always.
std::string data_settings_file_text(const DataSettings& settings);

// Under the store's lock and the lock of the file's folder, which other processes on the data
// folder respect, from before the read to after the rename: reads the file (a failure is
// answered as it is, so an unreadable or malformed file is never replaced), then writes `key`
// trimmed of Unicode white space (empty or none: no key) and `serves_opra` only with a key,
// through the owner-only sibling "data-settings.saving". Answers what is now in the file.
std::expected<DataSettings, SettingsError> settings_file_writer(SettingsStore& store,
                                                                std::optional<std::string_view> key,
                                                                bool serves_opra);

}  // namespace kestrune
