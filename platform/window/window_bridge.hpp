#pragma once
// The bridge between the window's page and the core. The page posts each call to the script
// message handler "kestrune" as an object: the per-process key, the call's id and the call's
// body, the same JSON text the test host reads. Calls reach the core on the main thread in
// arrival order; a body that cannot be read is rejected with the test host's text for it. Answers
// and channel messages, from any thread, go through the main queue into one ordered outbound batch
// that is handed to the page.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.hpp"
#include "app/blocking_pool.hpp"
#include "app/dispatcher.hpp"
#include "platform/main_queue.hpp"

namespace kestrune {

struct CoreParts {
  AppState& state;
  MainQueue& queue;
  BlockingPool& pool;
  std::span<const CommandEntry> host_commands;
};

class WindowBridge {
 public:
  WindowBridge(CoreParts core, std::string key) : core_(core), key_(std::move(key)) {}
  WindowBridge(const WindowBridge&) = delete;
  WindowBridge& operator=(const WindowBridge&) = delete;

  // Installs the bridge script (before any script of our page) and the message handler. The
  // bridge must outlive the view.
  void attach(WebKitWebView* view, WebKitUserContentManager* manager);

  // Hands whatever waits to the page now and calls `then` once the page has taken it (or the
  // page is gone); a restart leaves only after its answer has reached the page.
  void flush_then(std::move_only_function<void()> then);

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  void receive(std::string_view offered_key, double id, std::string_view body);
  Call make_call(std::uint64_t id, std::string name, Payload payload);
  void send_to_page(std::uint64_t page, std::string message);
  void flush();
  std::string take_batch();

  CoreParts core_;
  std::string key_;
  WebKitWebView* view_ = nullptr;
  // Counts documents, so answers meant for a page that has since been reloaded are dropped.
  std::uint64_t page_ = 0;
  std::vector<std::string> outbound_;
  bool flush_posted_ = false;
};

}  // namespace kestrune
