/*
 * Turns JSON into an Underlying and a ChainRequest by handing each part to the json library's
 * readers. The underlying goes through read_choice, with "kind" as the tag and "symbol" as the
 * content. The request goes through read_record with ten required members, and its "underlying"
 * member uses underlying_from_json. A failure from either reader is passed up unchanged as the
 * unexpected value.
 */
#include "app/chain_request_json.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

constexpr std::array<std::string_view, 2> kUnderlyingKinds = {"index", "stock"};
constexpr std::array<std::string_view, 2> kBothCarrySymbols = {"", ""};

constexpr json::ChoiceForm kUnderlyingForm{
    .expecting = "adjacently tagged enum Underlying",
    .tag = "kind",
    .content = "symbol",
    .words = kUnderlyingKinds,
    .unit_variants = kBothCarrySymbols,
};

}  // namespace

json::Read<Underlying> underlying_from_json(const json::Value& value, json::Mode mode) {
  Underlying underlying;
  // read_choice answers the chosen word's position in kUnderlyingKinds, and the callback fills the
  // symbol from the content value.
  auto kind = json::read_choice(
      value, mode, kUnderlyingForm, [&](std::size_t, const json::Value& symbol) -> json::Status {
        return json::assign(underlying.symbol, json::read_string(symbol, mode));
      });
  if (!kind) return std::unexpected(std::move(kind.error()));
  // The position is cast straight to Underlying::Kind, so the words in kUnderlyingKinds must stay
  // in the enum's order, with "index" as 0 and "stock" as 1.
  underlying.kind = static_cast<Underlying::Kind>(*kind);
  return underlying;
}

json::Read<ChainRequest> chain_request_from_json(const json::Value& value, json::Mode mode) {
  ChainRequest request;
  // Fields already filled before a failing member are dropped along with `request`, because only
  // the error is returned.
  auto status = json::read_record(
      value, mode, "struct ChainRequest",
      json::required("option_root", request.option_root, json::read_string),
      json::required("underlying", request.underlying, underlying_from_json),
      json::required("start", request.start, json::read_i32),
      json::required("end", request.end, json::read_i32),
      json::required("interval_minutes", request.interval_minutes, json::read_u16),
      json::required("max_dte", request.max_dte, json::read_u32),
      json::required("session_start_minute", request.session_start_minute, json::read_u16),
      json::required("session_end_minute", request.session_end_minute, json::read_u16),
      json::required("rate", request.rate, json::read_f64),
      json::required("dividend_yield", request.dividend_yield, json::read_f64));
  if (!status) return std::unexpected(std::move(status.error()));
  return request;
}

}  // namespace kestrune
