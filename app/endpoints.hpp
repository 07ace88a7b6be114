#pragma once
// Where the commands find the services they talk to. Fixed when the state is built: the window
// keeps the product's constants, the test host takes its options. Nothing else is configurable.

#include <cstdint>

namespace kestrune {

struct Endpoints {
  std::uint16_t terminal_v3_port = 25503;  // the ThetaData Terminal's v3 interface on 127.0.0.1
  std::uint16_t terminal_v2_port = 25510;  // and its v2 interface
  friend bool operator==(const Endpoints&, const Endpoints&) = default;
};

}  // namespace kestrune
