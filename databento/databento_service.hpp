#pragma once
// The Databento historical service the product talks to.

#include <string_view>

namespace kestrune {

inline constexpr std::string_view kDatabentoBaseUrl = "https://hist.databento.com";
inline constexpr std::string_view kDatabentoDataset = "OPRA.PILLAR";

}  // namespace kestrune
