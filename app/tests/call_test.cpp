#include "app/call.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/command_error.hpp"

namespace kestrune {
namespace {

struct Captured {
  int answers = 0;
  std::optional<Answer> last;
};

Responder capturing(Captured& captured) {
  return Responder([&captured](Answer answer) {
    ++captured.answers;
    captured.last = std::move(answer);
  });
}

json::Value text(const char* s) {
  return json::Value(std::string(s));
}

TEST(Responder, AnswersExactlyOnce) {
  Captured captured;
  {
    Responder responder = capturing(captured);
    responder.resolve("1");
    EXPECT_TRUE(responder.answered());
    responder.resolve("2");
    responder.reject(text("late"));
  }
  ASSERT_EQ(captured.answers, 1);
  EXPECT_EQ(std::get<Resolution>(*captured.last).json_text, "1");
}

TEST(Responder, DroppedUnansweredRejectsWithKindInternal) {
  Captured captured;
  { Responder responder = capturing(captured); }
  ASSERT_EQ(captured.answers, 1);
  EXPECT_EQ(std::get<Rejection>(*captured.last).value,
            to_invoke_error(CommandError::internal("the command ended without an answer")));
}

TEST(Responder, MovingHandsOverTheDutyToAnswer) {
  Captured captured;
  Responder target;
  {
    Responder source = capturing(captured);
    target = std::move(source);
  }
  EXPECT_EQ(captured.answers, 0);
  target.reject(text("no"));
  ASSERT_EQ(captured.answers, 1);
  EXPECT_EQ(std::get<Rejection>(*captured.last).value, text("no"));
}

// GCC 12 sees an overlapping copy inside std::string's replace where none can be (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST(Channel, CopiesShareOneOrderedChannel) {
  std::vector<std::string> got;
  Channel channel(7, [&got](std::string message) { got.push_back(std::move(message)); });
  Channel copy = channel;
  constexpr int kPerThread = 500;
  std::thread a([&] {
    for (int i = 0; i < kPerThread; ++i) channel.send("a" + std::to_string(i));
  });
  std::thread b([&] {
    for (int i = 0; i < kPerThread; ++i) copy.send("b" + std::to_string(i));
  });
  a.join();
  b.join();
  ASSERT_EQ(got.size(), 2u * kPerThread);
  // Each sender's messages keep their order.
  int next_a = 0, next_b = 0;
  for (const std::string& message : got) {
    int& next = message[0] == 'a' ? next_a : next_b;
    EXPECT_EQ(message.substr(1), std::to_string(next));
    ++next;
  }
  EXPECT_EQ(copy.id(), 7u);
}
#pragma GCC diagnostic pop

TEST(ChannelReference, ReadsOnlyTheExactForm) {
  json::Object good{{"__channel", json::Value(std::uint64_t{12})}};
  EXPECT_EQ(channel_reference_id(json::Value(good)), 12u);

  json::Object extra = good;
  extra.push_back({"x", json::Value(true)});
  json::Object negative{{"__channel", json::Value(std::int64_t{-1})}};
  json::Object fraction{{"__channel", json::Value(1.5)}};
  json::Object other{{"channel", json::Value(std::uint64_t{1})}};
  for (const json::Value& bad :
       {json::Value(extra), json::Value(negative), json::Value(fraction), json::Value(other),
        json::Value(std::uint64_t{12}), json::Value(std::string("__channel"))}) {
    EXPECT_EQ(channel_reference_id(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace kestrune
