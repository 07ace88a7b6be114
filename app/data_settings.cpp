/*
 * Reads and writes the data settings file. read_data_settings parses it through
 * data_settings_from_json, and data_settings_file_text writes its pretty JSON.
 * settings_file_writer holds the store's mutex and then the folder lock, reads the current file so
 * that a bad one stops the write, and builds the new settings from its arguments alone. It then
 * replaces the file through replace_file with owner-only access.
 */
#include "app/data_settings.hpp"

#include <mutex>
#include <utility>

#include "engine/unicode_trim.hpp"
#include "files/file_io.hpp"
#include "files/replace_file.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace kestrune {
namespace {

json::Read<DataSettings> data_settings_from_json(const json::Value& value, json::Mode mode) {
  DataSettings settings;
  auto status = json::read_record(
      value, mode, "struct DataSettings",
      json::optional("databento_key", settings.databento_key, json::read_string),
      json::defaulted("databento_serves_opra", settings.databento_serves_opra, json::read_bool));
  if (!status) return std::unexpected(std::move(status.error()));
  return settings;
}

}  // namespace

std::expected<DataSettings, SettingsError> read_data_settings(const std::filesystem::path& path) {
  auto bytes = read_file_if_exists(path);
  if (!bytes) return std::unexpected(SettingsError::io(std::move(bytes.error())));
  // A missing file is not an error and gives the default settings.
  if (!*bytes) return DataSettings{};
  auto settings = json::read_text(**bytes, data_settings_from_json);
  // Only the reader's message text is kept in the malformed error.
  if (!settings) return std::unexpected(SettingsError::malformed(settings.error().text()));
  return std::move(*settings);
}

std::string data_settings_file_text(const DataSettings& settings) {
  std::string text;
  json::Writer writer(text, json::Layout::pretty);
  writer.begin_object();
  writer.member("databento_key", settings.databento_key);
  writer.member("databento_serves_opra", settings.databento_serves_opra);
  writer.end_object();
  return text;
}

std::expected<DataSettings, SettingsError> settings_file_writer(SettingsStore& store,
                                                                std::optional<std::string_view> key,
                                                                bool serves_opra) {
  // The in-process mutex is taken before the folder lock, and both stay held until replace_file
  // has finished.
  std::lock_guard guard(store.lock);
  auto held = lock_target_folder(store.path);
  if (!held) return std::unexpected(SettingsError::io(std::move(held.error())));
  // The read only checks the file; its value is discarded unless it is an error, which is answered
  // as it is.
  if (auto current = read_data_settings(store.path); !current) return current;

  DataSettings settings;
  if (key) {
    const std::string_view trimmed = trim_unicode_white_space(*key);
    if (!trimmed.empty()) settings.databento_key = std::string(trimmed);
  }
  // For example, a key of only spaces with serves_opra true becomes no key with serves_opra false.
  settings.databento_serves_opra = settings.databento_key.has_value() && serves_opra;

  auto replaced = replace_file(*held, store.path, data_settings_file_text(settings), "saving",
                               FileAccess::owner_only);
  if (!replaced) return std::unexpected(SettingsError::io(std::move(replaced.error())));
  return settings;
}

}  // namespace kestrune
