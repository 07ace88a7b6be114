#pragma once
// The window's save dialog: a GtkFileChooserNative (the desktop portal where there is one),
// shown without blocking the main loop while the export's pool thread waits for the answer.

#include "app/main_loop_save_dialog.hpp"

namespace kestrune {

// Shows one dialog per request: no title, starting folder or owner, the suggested name, the
// request's filters, and a confirmation before replacing a file. A location without a local
// path (a remote URI) is answered as such.
MainLoopSaveDialog::Show native_save_dialog();

}  // namespace kestrune
