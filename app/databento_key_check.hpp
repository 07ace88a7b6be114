#pragma once
// save_databento_key's blocking work: the key is asked for the service's dataset list and
// stored only when the service answers the list. The key travels only in the Authorization
// header; it is in no URL, answer or error.

#include <expected>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "app/command_error.hpp"
#include "app/data_settings_tasks.hpp"

namespace kestrune {

// GET `base_url` + "/v0/metadata.list_datasets" with `key` trimmed of Unicode white space as the
// Basic user (empty password), before any lock. A 2xx array of texts stores the key with
// whether the list names "OPRA.PILLAR" and answers the view of what the writer stored; any
// other answer leaves the file as it was. Failures: databento unreachable (no answer, or a
// body that cannot be read), api (a status outside 2xx, with the service's detail), parse (a
// 2xx that is not an array of texts); settings from the writer.
std::expected<DataSettingsView, CommandError> databento_key_check_task(std::string_view key,
                                                                       std::string base_url,
                                                                       SettingsStore& store);

}  // namespace kestrune
