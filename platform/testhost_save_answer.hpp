#pragma once
// The loopback test host's save dialog: nobody is there to choose, so the command line decides.
// --save-dir DIR answers DIR/suggested-name; otherwise (--save-cancel, or neither option) every
// dialog is cancelled.

#include <optional>

#include "app/save_dialog.hpp"
#include "platform/testhost_options.hpp"

namespace kestrune {

std::optional<SaveLocation> testhost_save_answer(const TesthostOptions& options,
                                                 const SaveDialogRequest& request);

}  // namespace kestrune
