#include "app/dispatcher.hpp"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "app/call_context.hpp"
#include "app/command_error.hpp"
#include "app/commands.hpp"
#include "app/tests/fake_host.hpp"

namespace kestrune {
namespace {

using testing::FakeHost;
using testing::Reply;

json::Value text(std::string s) {
  return json::Value(std::move(s));
}

json::Value object(json::Object members) {
  return json::Value(std::move(members));
}

// Waits for the load lock, which the test holds, so its answer comes after the dispatcher
// has returned.
void gated_command(CallContext& context) {
  std::lock_guard wait_for_gate(*context.state().load_lock);
  context.resolve_json("\"opened\"");
}

void throwing_command(CallContext&) {
  throw std::runtime_error("broken invariant");
}

void echo_command(CallContext& context) {
  const json::Value* value = context.arg_value("req");
  if (value == nullptr) return;
  context.resolve_json(value->kind() == json::Kind::string ? "\"string\"" : "\"other\"");
}

void progress_command(CallContext& context) {
  auto channel = context.channel_arg("onProgress");
  if (!channel) return;
  for (int i = 0; i < 3; ++i) channel->send(std::to_string(i));
  context.resolve_json("\"done\"");
}

void silent_command(CallContext&) {}

constexpr auto kTestCommands = std::to_array<CommandEntry>({
    {"engine_version", RunsOn::main_thread, engine_version_command},
    {"gated", RunsOn::pool, gated_command},
    {"throws_on_pool", RunsOn::pool, throwing_command},
    {"throws_on_main", RunsOn::main_thread, throwing_command},
    {"echo", RunsOn::main_thread, echo_command},
    {"progress", RunsOn::pool, progress_command},
    {"silent", RunsOn::pool, silent_command},
});

json::Value internal(std::string detail) {
  return to_invoke_error(CommandError::internal(std::move(detail)));
}

TEST(Dispatcher, TakesOnlyExactNames) {
  FakeHost host;
  for (const char* name :
       {"Engine_version", "engine_version ", " engine_version", "engine", "ENGINE_VERSION", ""}) {
    Reply reply = host.call(name);
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(reply.rejection, text(std::string("Command ") + name + " not found"));
  }
  Reply reply = host.call("engine_version");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.text, "\"0.1.0\"");
}

TEST(Dispatcher, CancelLoadSetsTheFlagAndAnswersNull) {
  FakeHost host;
  EXPECT_FALSE(host.state().cancel_flag->load());
  Reply reply = host.call("cancel_load");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.text, "null");
  EXPECT_TRUE(host.state().cancel_flag->load());
}

TEST(Dispatcher, APoolCommandAnswersAfterTheDispatcherHasReturned) {
  FakeHost host(kTestCommands);
  std::unique_lock gate(*host.state().load_lock);
  const auto gated = host.deliver("gated", json::Value(json::Object{}));
  EXPECT_FALSE(host.answered_now(gated));
  // The page's next call is answered first.
  Reply version = host.call("engine_version");
  EXPECT_EQ(version.text, "\"0.1.0\"");
  EXPECT_FALSE(host.answered_now(gated));
  gate.unlock();
  Reply reply = host.wait(gated);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.text, "\"opened\"");
}

TEST(Dispatcher, AFaultAnswersKindInternalOnEitherThread) {
  FakeHost host(kTestCommands);
  for (const char* name : {"throws_on_pool", "throws_on_main"}) {
    Reply reply = host.call(name);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.rejection,
              internal(std::string("command ") + name + " failed: broken invariant"));
  }
  // The host is still serving.
  EXPECT_TRUE(host.call("engine_version").ok);
}

TEST(Dispatcher, ACommandThatNeverAnswersIsRejectedNotLeftHanging) {
  FakeHost host(kTestCommands);
  Reply reply = host.call("silent");
  EXPECT_EQ(reply.rejection, internal("the command ended without an answer"));
}

// GCC 12 at -O1 with the sanitizers takes the vectors in these variants for uninitialized where it
// destroys them: a false positive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(Dispatcher, ArgumentsOutsideAnObjectAreRefusedWithTheBridgeTexts) {
  FakeHost host(kTestCommands);
  const std::string missing =
      "invalid args `req` for command `echo`: command echo missing required key req";
  struct Case {
    Payload payload;
    std::string refusal;
  };
  const Case cases[] = {
      {Bytes{1, 2, 3},
       "invalid args `req` for command `echo`: command echo expected a value for key req but "
       "the IPC call used a bytes payload"},
      {json::Value(json::Object{}), missing},
      {object({{"Req", text("x")}}), missing},
      {json::Value(json::Array{text("x")}), missing},
      {json::Value(json::Null{}), missing},
      {text("req"), missing},
  };
  for (const Case& c : cases) {
    Reply reply = host.wait(host.deliver("echo", c.payload));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.rejection, text(c.refusal));
  }
  Reply taken = host.call("echo", object({{"req", text("x")}, {"other", json::Value(true)}}));
  EXPECT_EQ(taken.text, "\"string\"");
}
#pragma GCC diagnostic pop

TEST(Dispatcher, ACommandWithoutArgumentsIgnoresThePayload) {
  FakeHost host;
  EXPECT_EQ(host.wait(host.deliver("engine_version", Bytes{0xff})).text, "\"0.1.0\"");
  EXPECT_EQ(host.wait(host.deliver("engine_version", text("junk"))).text, "\"0.1.0\"");
}

TEST(Dispatcher, ChannelMessagesArriveInOrderBeforeTheAnswer) {
  FakeHost host(kTestCommands);
  Reply reply = host.call(
      "progress", object({{"onProgress", object({{"__channel", json::Value(std::uint64_t{4})}})}}));
  EXPECT_TRUE(reply.ok);
  ASSERT_EQ(reply.channel_messages.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(reply.channel_messages[i].first, 4u);
    EXPECT_EQ(reply.channel_messages[i].second, std::to_string(i));
  }
  Reply refused = host.call("progress", object({{"onProgress", text("not a channel")}}));
  EXPECT_EQ(refused.rejection,
            text("invalid args `onProgress` for command `progress`: expected a channel reference"));
}

}  // namespace
}  // namespace kestrune
