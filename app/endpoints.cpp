#include "app/endpoints.hpp"

#include "thetadata/terminal_endpoints.hpp"

namespace kestrune {

Endpoints product_endpoints() {
  return Endpoints{.terminal_v3_port = kTerminalV3Port, .terminal_v2_port = kTerminalV2Port};
}

}  // namespace kestrune
