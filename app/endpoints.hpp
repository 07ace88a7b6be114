#pragma once
// Where the commands reach the outside services. Read-only once the host has built it: the
// window uses the product's addresses, the loopback test host those of its options.

#include <cstdint>
#include <string>

namespace kestrune {

struct Endpoints {
  std::string databento_base_url;      // without a trailing slash
  std::uint16_t terminal_v3_port = 0;  // the ThetaData Terminal on 127.0.0.1
  std::uint16_t terminal_v2_port = 0;
  friend bool operator==(const Endpoints&, const Endpoints&) = default;
};

// The product's services.
Endpoints product_endpoints();

}  // namespace kestrune
