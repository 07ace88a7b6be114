#pragma once
// The desktop program: one window "main" showing the page, the core behind the bridge.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace kestrune {

struct WindowHooks {
  // Called once the window is shown and its page requested; the window smoke test drives the
  // page from here.
  std::function<void(GtkWindow* window, WebKitWebView* view)> opened;
  // Called when a second start on the same data folder has brought the window to the front.
  std::function<void()> presented;
  // Called when a restart has handed its answer to the page, just before this window goes.
  std::function<void()> leaving;
};

// Starts (a failure prints one line and exits 101), runs the main loop until the window
// closes, then ends the process at once: pool threads are not joined, and every file the core
// replaces goes through a rename, so nothing is lost. A start on a data folder that already has
// its window brings that window to the front and exits 0.
[[noreturn]] void run_window_application(int argc, char** argv, WindowHooks hooks = {});

}  // namespace kestrune
