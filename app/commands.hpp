#pragma once
// The bodies of the core's commands, as the command table names them.

namespace kestrune {

class CallContext;

void engine_version_command(CallContext& context);
void cancel_load_command(CallContext& context);

}  // namespace kestrune
