/*
 * Bridges a blocking ask on a pool thread to the host's main loop. The request travels by post,
 * and the answer comes back through a promise whose future the caller waits on.
 */
#include "app/main_loop_save_dialog.hpp"

#include <stdexcept>
#include <utility>

namespace kestrune {

std::optional<SaveLocation> MainLoopSaveDialog::ask(const SaveDialogRequest& request) {
  // Waiting here would block the very loop that must run show_, so the request could never be
  // answered.
  if (host_.on_main()) {
    throw std::logic_error("a save dialog cannot be awaited on the main thread");
  }
  std::promise<std::optional<SaveLocation>> promise;
  std::future<std::optional<SaveLocation>> answer = promise.get_future();
  host_.post_to_main([this, request, promise = std::move(promise)]() mutable {
    show_(request, SaveDialogReply(std::move(promise)));
  });
  // A broken promise throws std::future_error here: the request was dropped.
  return answer.get();
}

}  // namespace kestrune
