#include "platform/bridge_messages.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(BridgeMessages, AnswersAndChannelMessagesAreOneLineEach) {
  EXPECT_EQ(channel_message_json(7, R"({"days_done":1})"), R"({"ch":7,"msg":{"days_done":1}})");
  EXPECT_EQ(channel_message_json(7, "{\n  \"a\": 1\n}"), R"({"ch":7,"msg":{   "a": 1 }})");
  EXPECT_EQ(answer_json(Answer{Resolution{"\"0.1.0\""}}), R"({"ok":true,"val":"0.1.0"})");
  EXPECT_EQ(answer_json(Answer{Rejection{json::Value(std::string("Command x not found"))}}),
            R"({"ok":false,"val":"Command x not found"})");
  EXPECT_EQ(answer_json(3, Answer{Resolution{"null"}}), R"({"id":3,"ok":true,"val":null})");
}

constexpr std::string_view kKey = "abc";

TEST(BridgeMessages, ReadsACallThatCarriesTheKey) {
  const auto call = read_window_call(R"({"key":"abc","id":4,"cmd":"x","args":{"a":1}})", kKey);
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->id, 4u);
  EXPECT_EQ(call->cmd, "x");
  EXPECT_NE(call->args.find("a"), nullptr);

  const auto bare = read_window_call(R"({"key":"abc","id":5,"cmd":"y"})", kKey);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->args, json::Value(json::Object{}));
}

TEST(BridgeMessages, RefusesCallsWithoutTheKeyOrOfAnotherShape) {
  for (const char* text : {
           R"({"id":1,"cmd":"x","args":{}})",
           R"({"key":"abd","id":1,"cmd":"x","args":{}})",
           R"({"key":"ab","id":1,"cmd":"x","args":{}})",
           R"({"key":1,"id":1,"cmd":"x","args":{}})",
           R"({"key":"abc","cmd":"x","args":{}})",
           R"({"key":"abc","id":-1,"cmd":"x","args":{}})",
           R"({"key":"abc","id":1.5,"cmd":"x","args":{}})",
           R"({"key":"abc","id":1,"cmd":null,"args":{}})",
           R"(["abc",1,"x",{}])",
           "not json",
       }) {
    EXPECT_FALSE(read_window_call(text, kKey)) << text;
  }
}

}  // namespace
}  // namespace kestrune
