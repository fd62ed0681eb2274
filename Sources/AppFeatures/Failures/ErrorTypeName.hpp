// The "error_type" of failure events: a stable name of the failure's class, never its message.
#pragma once

#include <exception>
#include <string>

namespace orvella {

// The name of the error's concrete class, qualified by its module: "AppAgentIPC.AgentXPCError",
// "AppAgentIPC.WireCodecError", "AppAgentContracts.AgentFailure", "ThermalLoggingDiagnostics.
// DiagnosticsArchiveBuilderError", and "PlatformServiceRegistry.<class>" for every failure of the service
// manager. Any other class gives its dotted C++ name ("std.system_error", "int"); no error gives "unknown".
std::string errorTypeName(const std::exception_ptr& error);

} // namespace orvella
