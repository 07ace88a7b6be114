#pragma once
// The texts that carry answers and channel messages back to the page, and the reading of a
// call that the window's page posts.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "app/call.hpp"
#include "json/value.hpp"

namespace kestrune {

// {"ch":ID,"msg":MESSAGE}; the message is compact JSON text, kept on one line.
std::string channel_message_json(std::uint64_t channel, std::string_view message);
// {"ok":true,"val":ANSWER} or {"ok":false,"val":REJECTION}
std::string answer_json(const Answer& answer);
// {"id":ID,"ok":...,"val":...}, the window's form, which names its call.
std::string answer_json(std::uint64_t call, const Answer& answer);

struct WindowCall {
  std::uint64_t id = 0;
  std::string cmd;
  json::Value args;
};

// Reads {"key","id","cmd","args"}; fails when the text is not that shape or the key differs.
std::expected<WindowCall, std::string> read_window_call(std::string_view text,
                                                        std::string_view key);

}  // namespace kestrune
