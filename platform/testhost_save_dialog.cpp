#include "platform/testhost_save_dialog.hpp"

#include <optional>

namespace kestrune {

MainLoopSaveDialog::Show testhost_save_answer(const TesthostOptions& options) {
  return [save_dir = options.save_cancel ? std::nullopt : options.save_dir](
             const SaveDialogRequest& request, SaveDialogReply reply) {
    if (!save_dir) return reply.answer(std::nullopt);
    reply.answer(SaveLocation(*save_dir / request.suggested_name));
  };
}

}  // namespace kestrune
