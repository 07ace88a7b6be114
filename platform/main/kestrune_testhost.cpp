// The loopback test host: the application's core and page behind 127.0.0.1, for browser tests
// and benchmarks of the page. Never installed.
//
// Prints one line, http://127.0.0.1:PORT/#token=TOKEN, once ready; exits when standard input
// closes or on SIGTERM. A restart starts the same program again with the same arguments: the new
// host inherits standard input and output, so it prints its own line on the same pipe and ends
// when that input closes.

#include <glib-unix.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/app_state.hpp"
#include "app/blocking_pool.hpp"
#include "app/main_loop_save_dialog.hpp"
#include "platform/bridge_key.hpp"
#include "platform/main_queue.hpp"
#include "platform/page_assets.hpp"
#include "platform/restart.hpp"
#include "platform/startup_failure.hpp"
#include "platform/startup_thread.hpp"
#include "platform/testhost/testhost_commands.hpp"
#include "platform/testhost/testhost_server.hpp"
#include "platform/testhost_options.hpp"
#include "platform/testhost_save_answer.hpp"
#include "platform/updater/updater.hpp"

namespace {

constexpr std::string_view kProgram = "kestrune-testhost";

gboolean stdin_event(gint fd, GIOCondition, gpointer loop) {
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN))) return G_SOURCE_CONTINUE;
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

gboolean terminate(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrune;
  std::expected<RestartTarget, std::string> restart_target = record_restart_target(argc, argv);
  if (!restart_target) fail_startup(kProgram, restart_target.error());
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::expected<TesthostOptions, std::string> options = read_testhost_options(args);
  if (!options) fail_startup(kProgram, options.error());
  // Built on a thread of its own, as the window does.
  std::expected<PageAssets, std::string> assets = std::unexpected(std::string());
  std::expected<void, std::string> built = run_on_thread_with_stack(
      kStartupStackBytes, [&assets] { assets = decode_page_files(embedded_page_files()); });
  if (!built) fail_startup(kProgram, "unable to create thread with 8MiB stack: " + built.error());
  if (!assets) {
    fail_startup(kProgram,
                 "the generated application context failed during creation: " + assets.error());
  }
  std::expected<std::string, std::string> token = make_bridge_key();
  if (!token) fail_startup(kProgram, token.error());

  std::expected<UpdaterSettings, std::string> update_settings =
      make_updater_settings(options->update_url, options->update_key, restart_target->program);
  if (!update_settings) fail_startup(kProgram, update_settings.error());

  Endpoints endpoints = product_endpoints();
  if (options->databento_url) endpoints.databento_base_url = *options->databento_url;
  if (options->terminal_ports) {
    std::tie(endpoints.terminal_v3_port, endpoints.terminal_v2_port) = *options->terminal_ports;
  }
  std::unique_ptr<AppState> state = make_app_state(options->data_dir, std::move(endpoints));
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  MainQueue queue;
  Updater updater(std::move(*update_settings));
  queue.set_updates(&updater);
  MainLoopSaveDialog save_dialog(
      queue, [&options](const SaveDialogRequest& request, SaveDialogReply reply) {
        reply.answer(testhost_save_answer(*options, request));
      });
  queue.set_save_dialog(&save_dialog);
  BlockingPool pool;
  TesthostServer server(*state, queue, pool, testhost_commands(), *assets, std::move(*token));
  // The restart's answer is sent to its client before this host goes.
  ProcessRestarter restarter(std::move(*restart_target), [&queue, &server, loop] {
    queue.post_to_main(
        [&server, loop] { server.when_answers_written([loop] { g_main_loop_quit(loop); }); });
  });
  queue.set_restarter(&restarter);
  std::expected<std::string, std::string> url = server.listen(options->port);
  if (!url) fail_startup(kProgram, url.error());

  g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), stdin_event,
                loop);
  g_unix_signal_add(SIGTERM, terminate, loop);
  std::fputs((*url + "\n").c_str(), stdout);
  std::fflush(stdout);
  g_main_loop_run(loop);
  // Like the window: pool threads are not joined; files are only ever replaced by a rename.
  std::_Exit(EXIT_SUCCESS);
}
