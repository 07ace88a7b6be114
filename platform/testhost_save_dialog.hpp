#pragma once
// The loopback test host's save dialog: no window to ask in, so every request is answered
// from the command line, on the main loop like a real dialog: --save-dir DIR answers
// DIR/suggested-name; otherwise (--save-cancel, or neither option) the dialog is cancelled.

#include "app/main_loop_save_dialog.hpp"
#include "platform/testhost_options.hpp"

namespace kestrune {

MainLoopSaveDialog::Show testhost_save_answer(const TesthostOptions& options);

}  // namespace kestrune
