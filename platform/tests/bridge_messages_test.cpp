#include "platform/bridge_messages.hpp"

#include <gtest/gtest.h>

#include <limits>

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

TEST(BridgeMessages, AWindowCallNeedsTheKeyAndAWholePositiveId) {
  EXPECT_EQ(window_call_id("abc", 4, kKey), 4u);
  EXPECT_EQ(window_call_id("abc", 9007199254740992.0, kKey), 9007199254740992u);
  struct Case {
    std::string_view key;
    double id;
  };
  for (const Case& c : {
           Case{"", 1},
           Case{"abd", 1},
           Case{"ab", 1},
           Case{"abcd", 1},
           Case{"abc", 0},
           Case{"abc", -1},
           Case{"abc", 1.5},
           Case{"abc", 9007199254740994.0},
           Case{"abc", std::numeric_limits<double>::quiet_NaN()},
           Case{"abc", std::numeric_limits<double>::infinity()},
       }) {
    EXPECT_FALSE(window_call_id(c.key, c.id, kKey)) << c.key << " " << c.id;
  }
}

}  // namespace
}  // namespace kestrune
