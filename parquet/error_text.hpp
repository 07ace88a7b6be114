#pragma once
// Error texts of the Parquet layer, pieced from texts and integers (no <format> in GCC 12;
// numbers through std::to_chars, as everywhere in the code base).

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace kestrune::parquet {

namespace detail {
inline void append_piece(std::string& out, std::string_view text) {
  out += text;
}
inline void append_piece(std::string& out, const char* text) {
  out += text;
}
template <std::integral N>
void append_piece(std::string& out, N n) {
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
}
}  // namespace detail

template <typename... Pieces>
std::string error_text(const Pieces&... pieces) {
  std::string out;
  (detail::append_piece(out, pieces), ...);
  return out;
}

}  // namespace kestrune::parquet
