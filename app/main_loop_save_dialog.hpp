#pragma once
// A SaveDialog for hosts whose dialogs live on the main loop: `ask` posts the request to the
// main thread, where the host's `show` function opens its dialog and later answers through the
// reply, and waits. A reply destroyed unanswered (a dialog that could not be shown or vanished)
// makes `ask` throw.

#include <functional>
#include <future>
#include <optional>

#include "app/call.hpp"
#include "app/save_dialog.hpp"

namespace kestrune {

// Answers one request exactly once; movable, so a dialog's callback can own it.
class SaveDialogReply {
 public:
  explicit SaveDialogReply(std::promise<std::optional<SaveLocation>> promise)
      : promise_(std::move(promise)) {}

  void answer(std::optional<SaveLocation> location) { promise_.set_value(std::move(location)); }

 private:
  std::promise<std::optional<SaveLocation>> promise_;
};

class MainLoopSaveDialog final : public SaveDialog {
 public:
  // Runs on the main thread; answers through the reply now or later.
  using Show = std::function<void(const SaveDialogRequest& request, SaveDialogReply reply)>;

  MainLoopSaveDialog(HostPort& host, Show show) : host_(host), show_(std::move(show)) {}

  std::optional<SaveLocation> ask(const SaveDialogRequest& request) override;

 private:
  HostPort& host_;
  Show show_;
};

}  // namespace kestrune
