#pragma once
// Where the commands find the services they talk to. Fixed when the state is built: the window
// keeps the product's constants, the test host takes its options. Nothing else is configurable.

#include <cstdint>

#include "thetadata/terminal_endpoints.hpp"

namespace kestrune {

struct Endpoints {
  std::uint16_t terminal_v3_port = kTerminalV3Port;  // the ThetaData Terminal on 127.0.0.1
  std::uint16_t terminal_v2_port = kTerminalV2Port;
  friend bool operator==(const Endpoints&, const Endpoints&) = default;
};

}  // namespace kestrune
