#pragma once
// The body of the test host's POST /__invoke: {"cmd": NAME, "args": {...}} as JSON, or raw
// bytes for the command named in the X-Kestrune-Command header.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/call.hpp"
#include "platform/testhost_gate.hpp"

namespace kestrune {

struct InvokeRequest {
  std::string cmd;
  Payload payload;
};

std::expected<InvokeRequest, std::string> read_invoke_request(
    BodyKind kind, std::string_view body, std::optional<std::string_view> command_header);

}  // namespace kestrune
