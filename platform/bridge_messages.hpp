#pragma once
// The texts that carry answers and channel messages back to the page, and the check of a call
// that the window's page posts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/call.hpp"

namespace kestrune {

// {"ch":ID,"msg":MESSAGE}; the message is compact JSON text, kept on one line.
std::string channel_message_json(std::uint64_t channel, std::string_view message);
// {"ok":true,"val":ANSWER} or {"ok":false,"val":REJECTION}
std::string answer_json(const Answer& answer);
// {"id":ID,"ok":...,"val":...}, the window's form, which names its call.
std::string answer_json(std::uint64_t call, const Answer& answer);

// The window's page posts the key and the call's id beside the call's body, so a body the core
// cannot read still names the call it rejects. Gives the id when the key matches and the id is
// a whole number from 1 to 2^53 (a script number); otherwise the message is not our bridge's.
std::optional<std::uint64_t> window_call_id(std::string_view offered_key, double id,
                                            std::string_view key);

}  // namespace kestrune
