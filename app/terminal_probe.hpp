#pragma once
// Which generation of the ThetaData Terminal answers on this machine: at most two plain
// requests on a client of their own, v3 first. Takes no lock, so it runs beside a load.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/source.hpp"
#include "thetadata/terminal_endpoints.hpp"

namespace kestrune {

class CallContext;

// v3 when its port answers any status but 404; else v2 when that port does; else none. A
// failed request only moves on; bodies are read and their content ignored.
std::optional<TerminalVersion> terminal_probe_task(std::uint16_t v3_port = kTerminalV3Port,
                                                   std::uint16_t v2_port = kTerminalV2Port);

using TerminalProbe = std::function<std::optional<TerminalVersion>()>;

// "v3", "v2" or null; a fault of the probe answers null.
std::string terminal_probe_answer(const TerminalProbe& probe);

// detect_terminal's body over a given probe.
void detect_terminal(CallContext& context, const TerminalProbe& probe);

}  // namespace kestrune
