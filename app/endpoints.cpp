#include "app/endpoints.hpp"

#include "databento/databento_service.hpp"

namespace kestrune {

Endpoints product_endpoints() {
  return Endpoints{.databento_base_url = std::string(kDatabentoBaseUrl)};
}

}  // namespace kestrune
