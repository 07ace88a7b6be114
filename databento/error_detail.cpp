#include "databento/error_detail.hpp"

#include <cstddef>

#include "databento/record.hpp"
#include "engine/unicode_trim.hpp"

namespace kestrune {
namespace {

constexpr std::size_t kMaxCharacters = 400;

}  // namespace

std::string databento_error_detail(std::string_view body) {
  const auto reported = reported_from_json(body);
  if (reported && reported->detail) {
    return std::string(leading_scalar_values(*reported->detail, kMaxCharacters));
  }
  return std::string(leading_scalar_values(trim_unicode_white_space(body), kMaxCharacters));
}

}  // namespace kestrune
