// Case names and texts of the client's transport failures.
#include <AppAgentIPC/AgentXPCError.hpp>

namespace orvella {

// Looks the case up in agentXPCErrorCases, which the header's static_assert requires to list every
// case once.
std::string_view rawValue(AgentXPCError::Case errorCase) {
    return rawValueIn(agentXPCErrorCases, errorCase);
}

const char* AgentXPCError::what() const noexcept {
    // remoteFailure returns the carried text, which is empty when the transport gave none. The
    // returned pointer lives only as long as this error object.
    switch (case_) {
    case Case::remoteFailure:
        return remoteDescription_.c_str();
    case Case::connectionInvalidated:
        return "The connection to the agent was invalidated.";
    case Case::connectionInterrupted:
        return "The connection to the agent was interrupted.";
    case Case::missingProxy:
        return "The agent's interface is not available on the connection.";
    case Case::emptyResponse:
        return "The agent replied without a response.";
    case Case::unexpectedResponse:
        return "The agent's reply does not answer the request.";
    }
    // Reached only by a Case value outside the six named ones.
    return "The call to the agent failed.";
}

} // namespace orvella
