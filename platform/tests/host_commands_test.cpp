#include "platform/host_commands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/write.hpp"
#include "platform/main_queue.hpp"

namespace kestrune {
namespace {

// Delivers one call on this thread and runs the loop until it is answered.
std::string deliver(std::string name) {
  auto state = make_app_state("/nonexistent/kestrune-host-commands");
  MainQueue queue;
  BlockingPool pool;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::string answer;
  Responder responder([&](Answer a) {
    queue.post_to_main([&, text = std::holds_alternative<Resolution>(a)
                                      ? "resolved " + std::get<Resolution>(a).json_text
                                      : "rejected " + json::to_text(std::get<Rejection>(a).value)] {
      answer = text;
      g_main_loop_quit(loop);
    });
  });
  deliver_call(shell_commands(), *state, queue, pool,
               Call{std::move(name), json::Value(json::Object{}), std::move(responder),
                    [](const json::Value&) { return std::optional<Channel>(); }});
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return answer;
}

TEST(HostCommands, ShellOperationsThenTheCoreThenNotFound) {
  struct Case {
    const char* name;
    const char* answer;
  };
  const Case cases[] = {
      {"app_version", R"(resolved "1.0.6")"},
      {"update_check", "resolved null"},
      {"app_restart", "resolved null"},
      {"engine_version", R"(resolved "0.1.0")"},
      {"App_version", R"(rejected "Command App_version not found")"},
      {"app_version ", R"(rejected "Command app_version  not found")"},
      {"plugin:updater|check", R"(rejected "Command plugin:updater|check not found")"},
  };
  for (const Case& c : cases) EXPECT_EQ(deliver(c.name), c.answer) << c.name;
}

}  // namespace
}  // namespace kestrune
