#include "app/unicode_upper.hpp"

#include <unicode/ucasemap.h>

#include <memory>
#include <stdexcept>

namespace kestrune {
namespace {

struct CaseMapClose {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

}  // namespace

std::string to_upper_full(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, CaseMapClose> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  // Upper-casing grows a text at most threefold; ask again with the exact size if not.
  std::string out(utf8.size() * 3 + 1, '\0');
  const auto source_length = static_cast<int32_t>(utf8.size());
  int32_t length = ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                        utf8.data(), source_length, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.assign(static_cast<std::size_t>(length), '\0');
    length =
        ucasemap_utf8ToUpper(map.get(), out.data(), length, utf8.data(), source_length, &status);
  }
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace kestrune
