// The loopback test host: the application's core and page behind 127.0.0.1, for browser tests
// and benchmarks of the page. Never installed.
//
// Prints one line, http://127.0.0.1:PORT/#token=TOKEN, once ready; exits when standard input
// closes or on SIGTERM.

#include <glib-unix.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/app_state.hpp"
#include "app/blocking_pool.hpp"
#include "app/main_loop_save_dialog.hpp"
#include "platform/bridge_key.hpp"
#include "platform/main_queue.hpp"
#include "platform/page_assets.hpp"
#include "platform/startup_failure.hpp"
#include "platform/testhost/testhost_commands.hpp"
#include "platform/testhost/testhost_server.hpp"
#include "platform/testhost_options.hpp"
#include "platform/testhost_save_answer.hpp"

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
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::expected<TesthostOptions, std::string> options = read_testhost_options(args);
  if (!options) fail_startup(kProgram, options.error());
  std::expected<PageAssets, std::string> assets = decode_page_files(embedded_page_files());
  if (!assets) fail_startup(kProgram, assets.error());
  std::expected<std::string, std::string> token = make_bridge_key();
  if (!token) fail_startup(kProgram, token.error());

  std::unique_ptr<AppState> state = make_app_state(options->data_dir, options->endpoints);
  MainQueue queue;
  MainLoopSaveDialog save_dialog(
      queue, [&options](const SaveDialogRequest& request, SaveDialogReply reply) {
        reply.answer(testhost_save_answer(*options, request));
      });
  queue.set_save_dialog(&save_dialog);
  BlockingPool pool;
  TesthostServer server(*state, queue, pool, testhost_commands(), *assets, std::move(*token));
  std::expected<std::string, std::string> url = server.listen(options->port);
  if (!url) fail_startup(kProgram, url.error());

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), stdin_event,
                loop);
  g_unix_signal_add(SIGTERM, terminate, loop);
  std::fputs((*url + "\n").c_str(), stdout);
  std::fflush(stdout);
  g_main_loop_run(loop);
  // Like the window: pool threads are not joined; files are only ever replaced by a rename.
  std::_Exit(EXIT_SUCCESS);
}
