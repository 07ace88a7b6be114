#pragma once
// The loopback test host's HTTP side on libsoup 3: the page with its bridge script, and
// POST /__invoke answering NDJSON (the call's channel messages, then its answer). Every
// request passes the gate first; calls reach the core on the main thread in arrival order.

#include <libsoup/soup.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/blocking_pool.hpp"
#include "app/dispatcher.hpp"
#include "platform/gobject_ref.hpp"
#include "platform/main_queue.hpp"
#include "platform/page_assets.hpp"
#include "platform/testhost_gate.hpp"

namespace kestrune {

class TesthostServer {
 public:
  TesthostServer(AppState& state, MainQueue& queue, BlockingPool& pool,
                 std::vector<CommandEntry> host_commands, const PageAssets& assets,
                 std::string token);
  TesthostServer(const TesthostServer&) = delete;
  TesthostServer& operator=(const TesthostServer&) = delete;

  // Binds 127.0.0.1 only; gives the URL the page is opened at (with the token fragment).
  std::expected<std::string, std::string> listen(std::uint16_t port);

  // Calls `then` once every answer already complete has been written out to its client; a
  // restart leaves only after its answer has gone. Calls still running are not waited for.
  void when_answers_written(std::move_only_function<void()> then);

 private:
  // One POST /__invoke whose answer is still open.
  struct Exchange {
    GObjectRef<SoupServerMessage> message;
    bool answered = false;  // its last line is written; the client is still being sent it
  };

  static void early_handler(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                            gpointer self);
  static void handler(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                      gpointer self);
  static void exchange_finished(SoupServerMessage* message, gpointer self);

  void serve_file(SoupServerMessage* message, const char* path);
  void invoke(SoupServerMessage* message);
  Call make_call(std::uint64_t exchange, std::string name, Payload payload);
  void write_line(std::uint64_t exchange, const std::string& line, bool last);
  void call_when_written();

  AppState& state_;
  MainQueue& queue_;
  BlockingPool& pool_;
  std::vector<CommandEntry> host_commands_;
  std::string index_html_;
  std::string bridge_script_;
  const PageAssets& assets_;
  std::string token_;
  TesthostGate gate_;
  GObjectRef<SoupServer> server_;
  std::map<std::uint64_t, Exchange> exchanges_;  // main thread only
  std::uint64_t next_exchange_ = 1;
  std::move_only_function<void()> when_written_;
};

}  // namespace kestrune
