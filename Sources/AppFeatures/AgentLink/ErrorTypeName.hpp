// The "error_type" of failure events: a stable name of the failure's class, never its message.
#pragma once

#include <exception>
#include <string>

namespace orvella {

// The module-qualified name of the app-agent link's failures ("AppAgentIPC.AgentXPCError",
// "AppAgentIPC.WireCodecError", "AppAgentContracts.AgentFailure"); the dotted C++ name of any other
// exception class ("std.system_error"); "unknown" for what is no std::exception.
std::string errorTypeName(const std::exception_ptr& error);

} // namespace orvella
