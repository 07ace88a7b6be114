// export_backtest_csv and export_sweep_csv: the arguments are read, the whole CSV text is
// built, and only then is the user asked where to save it; all in the command's pool job,
// which waits while the dialog is open.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "app/call_context.hpp"
#include "app/command_error.hpp"
#include "app/commands.hpp"
#include "app/csv_export.hpp"
#include "app/csv_save.hpp"
#include "engine/result_json.hpp"
#include "engine/sweep_json.hpp"

namespace kestrune {
namespace {

void save_and_answer(CallContext& context, std::string_view suggested_name, std::string_view text) {
  SaveDialog* dialog = context.host().save_dialog();
  if (dialog == nullptr) throw std::runtime_error("this host has no save dialog");
  auto saved = save_csv_via_dialog(*dialog, suggested_name, text);
  if (!saved) return context.reject(CommandError::save(std::move(saved.error())));
  context.resolve_json(saved_path_json(*saved));
}

}  // namespace

void export_backtest_csv_command(CallContext& context) {
  auto kind = context.arg("kind", export_kind_from_json);
  if (!kind) return;
  auto result = context.arg("result", backtest_result_from_json);
  if (!result) return;
  const std::string text = backtest_csv(*kind, *result);
  save_and_answer(context, export_file_name(*kind), text);
}

void export_sweep_csv_command(CallContext& context) {
  auto result = context.arg("result", sweep_result_from_json);
  if (!result) return;
  const std::string text = sweep_csv(*result);
  save_and_answer(context, "sweep.csv", text);
}

}  // namespace kestrune
