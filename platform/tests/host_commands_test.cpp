#include "platform/host_commands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/testing/temp_folder.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "platform/main_queue.hpp"
#include "platform/testing/fake_update_server.hpp"
#include "platform/updater/updater.hpp"

namespace kestrune {
namespace {

struct Delivered {
  std::string answer;                 // "resolved …" or "rejected …"
  std::vector<std::string> messages;  // sent on the call's channel, in order
};

// Delivers one call on this thread through `queue` and runs the loop until it is answered.
Delivered deliver(MainQueue& queue, std::string name,
                  json::Value args = json::Value(json::Object{})) {
  auto state = make_app_state("/nonexistent/kestrune-host-commands");
  BlockingPool pool;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Delivered delivered;
  Responder responder([&](Answer a) {
    queue.post_to_main([&, text = std::holds_alternative<Resolution>(a)
                                      ? "resolved " + std::get<Resolution>(a).json_text
                                      : "rejected " + json::to_text(std::get<Rejection>(a).value)] {
      delivered.answer = text;
      g_main_loop_quit(loop);
    });
  });
  auto channel_from = [&](const json::Value& value) -> std::optional<Channel> {
    auto id = channel_reference_id(value);
    if (!id) return std::nullopt;
    return Channel(*id, [&](std::string text) {
      queue.post_to_main([&, text = std::move(text)] { delivered.messages.push_back(text); });
    });
  };
  deliver_call(shell_commands(), *state, queue, pool,
               Call{std::move(name), std::move(args), std::move(responder), channel_from});
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return delivered;
}

TEST(HostCommands, ShellOperationsThenTheCoreThenNotFound) {
  struct Case {
    const char* name;
    const char* answer;
  };
  const Case cases[] = {
      {"app_version", R"(resolved "1.0.6")"},
      {"update_check", R"(rejected "this build has no update server configured")"},
      {"app_restart", R"(rejected "this host cannot restart the program")"},
      {"engine_version", R"(resolved "0.1.0")"},
      {"App_version", R"(rejected "Command App_version not found")"},
      {"app_version ", R"(rejected "Command app_version  not found")"},
      {"plugin:updater|check", R"(rejected "Command plugin:updater|check not found")"},
  };
  MainQueue queue;
  for (const Case& c : cases) EXPECT_EQ(deliver(queue, c.name).answer, c.answer) << c.name;
}

TEST(HostCommands, CheckAndInstallThroughTheHostsUpdater) {
  testing::TempFolder folder;
  const std::filesystem::path program = folder / "kestrune";
  testing::write_text(program, "old");
  const std::string payload(100'000, 'p');
  testing::FakeUpdateServer server({payload, "1.0.7", testing::UpdateFault::none});
  auto settings = make_updater_settings(server.manifest_url(), server.public_key(), program);
  ASSERT_TRUE(settings);
  Updater updater(std::move(*settings));
  MainQueue queue;
  queue.set_updates(&updater);

  EXPECT_EQ(deliver(queue, "update_install", *json::parse(R"({"onEvent":{"__channel":4}})")).answer,
            R"(rejected "no update has been found to install")");
  EXPECT_EQ(
      deliver(queue, "update_check").answer,
      R"(resolved {"version":"1.0.7","current_version":"1.0.6","date":"2026-01-01T00:00:00Z","body":"Fixes and improvements."})");

  Delivered installed =
      deliver(queue, "update_install", *json::parse(R"({"onEvent":{"__channel":4}})"));
  EXPECT_EQ(installed.answer, "resolved null");
  ASSERT_GE(installed.messages.size(), 3u);
  EXPECT_EQ(installed.messages.front(), R"({"event":"Started","data":{"contentLength":100000}})");
  EXPECT_EQ(installed.messages[1].rfind(R"({"event":"Progress","data":{"chunkLength":)", 0), 0u);
  EXPECT_EQ(installed.messages.back(), R"({"event":"Finished"})");
  EXPECT_EQ(testing::file_text(program), payload);

  EXPECT_EQ(deliver(queue, "update_install", *json::parse(R"({"onEvent":5})"))
                .answer.rfind("rejected \"invalid args `onEvent` for command `update_install`", 0),
            0u);
}

class ScriptedRestart final : public RestartService {
 public:
  explicit ScriptedRestart(std::expected<void, std::string> start) : start_(std::move(start)) {}
  std::expected<void, std::string> start_again() override { return start_; }
  void leave() override { ++left; }
  int left = 0;

 private:
  std::expected<void, std::string> start_;
};

TEST(HostCommands, RestartAnswersThenLeavesOrRejects) {
  MainQueue queue;
  ScriptedRestart started({});
  queue.set_restarter(&started);
  EXPECT_EQ(deliver(queue, "app_restart").answer, "resolved null");
  EXPECT_EQ(started.left, 1);

  ScriptedRestart refused(
      std::unexpected("cannot start /x: No such file or directory (os error 2)"));
  queue.set_restarter(&refused);
  EXPECT_EQ(deliver(queue, "app_restart").answer,
            R"x(rejected "cannot start /x: No such file or directory (os error 2)")x");
  EXPECT_EQ(refused.left, 0);
}

}  // namespace
}  // namespace kestrune
