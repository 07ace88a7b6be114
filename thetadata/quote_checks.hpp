#pragma once
// Whether rows read from the Terminal look like quotes: a parser reading the wrong columns or
// the wrong time zone gives rows that fail here rather than a plausible wrong chain.

#include <optional>
#include <span>

#include "engine/chain_request.hpp"
#include "feed/snapshot_assembly.hpp"
#include "thetadata/terminal_error.hpp"

namespace kestrune {

// None when the rows pass. Every row needs a bid and an ask that are finite and not below
// zero and a finite strike above zero; from 20 rows on, at most 5 % may be bid above ask and
// at most 10 % outside the request's session (both ends inside).
std::optional<TerminalError> check_quote_rows(std::span<const QuoteRow> rows,
                                              const ChainRequest& request);

}  // namespace kestrune
