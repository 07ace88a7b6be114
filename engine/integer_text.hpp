#pragma once
// Integer texts as the vendors' clients read them: one optional sign, then decimal digits
// only, the whole text. std::from_chars alone would refuse a leading "+".

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrune {

// An optional "+" or "-", then decimal digits only, within the type's range.
std::optional<std::int64_t> read_i64_text(std::string_view text);
std::optional<std::int32_t> read_i32_text(std::string_view text);
// An optional "+", then decimal digits only.
std::optional<std::uint32_t> read_u32_text(std::string_view text);

}  // namespace kestrune
