#pragma once
// The quotes of a request one expiration at a time: the Terminal's expiration list, cut to the
// request's horizon, then the quotes of each expiration over the whole window, four requests
// at once on short-lived threads.

#include <simdjson.h>

#include <expected>
#include <vector>

#include "engine/chain_request.hpp"
#include "engine/sleep_for.hpp"
#include "feed/snapshot_assembly.hpp"
#include "thetadata/terminal_endpoints.hpp"
#include "thetadata/terminal_error.hpp"

namespace kestrune {

// Rows by expiration ascending, then as the Terminal sent them. The first failure in
// expiration order ends the call and no later group is asked. Every thread is joined before
// this returns or throws; a thread that cannot start or that faults rethrows its fault here.
// `parser` is the calling thread's, reused for every page.
std::expected<std::vector<QuoteRow>, TerminalError> fetch_by_expiration(
    const TerminalConnection& terminal, const ChainRequest& request, const SleepFor& sleep,
    simdjson::dom::parser& parser);

}  // namespace kestrune
