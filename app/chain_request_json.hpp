#pragma once
// Reading the chain window a load is asked for, from its object form (members in any order,
// others ignored) or the array of its ten values in declaration order.

#include "engine/chain_request.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace kestrune {

// {"kind": "index" | "stock", "symbol": text}, or [kind, symbol].
json::Read<Underlying> underlying_from_json(const json::Value& value, json::Mode mode);

json::Read<ChainRequest> chain_request_from_json(const json::Value& value, json::Mode mode);

}  // namespace kestrune
