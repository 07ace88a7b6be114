#pragma once
// Where the commands reach the outside services. Read-only once the host has built it: the
// window uses the product's addresses, the loopback test host those of its options.

#include <string>

namespace kestrune {

struct Endpoints {
  std::string databento_base_url;  // without a trailing slash
  friend bool operator==(const Endpoints&, const Endpoints&) = default;
};

// The product's services.
Endpoints product_endpoints();

}  // namespace kestrune
