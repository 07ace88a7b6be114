#pragma once
// Integer texts: written as decimal digits for messages, URLs and files (through the JSON
// writer's std::to_chars: the window toolkit may change the C locale, so no printf or
// iostreams), and read as the vendors' clients read them: one optional sign, then decimal
// digits only, the whole text. std::from_chars alone would refuse a leading "+".

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/write.hpp"

namespace kestrune {

template <std::integral Integer>
std::string integer_text(Integer value) {
  std::string text;
  if constexpr (std::is_signed_v<Integer>) {
    json::write_json_integer(text, static_cast<std::int64_t>(value));
  } else {
    json::write_json_integer(text, static_cast<std::uint64_t>(value));
  }
  return text;
}

// An optional "+" or "-", then decimal digits only, within the type's range.
std::optional<std::int64_t> read_i64_text(std::string_view text);
std::optional<std::int32_t> read_i32_text(std::string_view text);
// An optional "+", then decimal digits only.
std::optional<std::uint32_t> read_u32_text(std::string_view text);

}  // namespace kestrune
