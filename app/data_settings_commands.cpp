// data_settings, save_databento_key and clear_databento_key: each does its file (and, for a
// save, network) work in the command's pool job and answers the view of the settings.

#include <memory>
#include <utility>

#include "app/call_context.hpp"
#include "app/commands.hpp"
#include "app/data_settings_tasks.hpp"
#include "app/databento_key_check.hpp"
#include "json/read.hpp"

namespace kestrune {
namespace {

void answer_data_settings(CallContext& context,
                          std::expected<DataSettingsView, CommandError> view) {
  if (!view) return context.reject(view.error());
  context.resolve_json(
      data_settings_view_json(view->databento_key_set, view->databento_serves_opra));
}

}  // namespace

void data_settings_command(CallContext& context) {
  const std::shared_ptr<SettingsStore> store = context.state().settings_store;
  answer_data_settings(context, data_settings_task(*store));
}

void save_databento_key_command(CallContext& context) {
  auto key = context.arg("key", json::read_string);
  if (!key) return;
  const std::shared_ptr<SettingsStore> store = context.state().settings_store;
  answer_data_settings(context, databento_key_check_task(
                                    *key, context.state().endpoints->databento_base_url, *store));
}

void clear_databento_key_command(CallContext& context) {
  const std::shared_ptr<SettingsStore> store = context.state().settings_store;
  answer_data_settings(context, clear_databento_key_task(*store));
}

}  // namespace kestrune
