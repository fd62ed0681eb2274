// Case names and texts of the client's transport failures.
#include <AppAgentIPC/AgentXPCError.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {

const std::array<std::pair<AgentXPCError::Case, std::string_view>, 6> AgentXPCError::cases{{
    {Case::remoteFailure, "remoteFailure"},
    {Case::connectionInvalidated, "connectionInvalidated"},
    {Case::connectionInterrupted, "connectionInterrupted"},
    {Case::missingProxy, "missingProxy"},
    {Case::emptyResponse, "emptyResponse"},
    {Case::unexpectedResponse, "unexpectedResponse"},
}};

std::string_view rawValue(AgentXPCError::Case errorCase) {
    return rawValueIn(AgentXPCError::cases, errorCase);
}

const char* AgentXPCError::what() const noexcept {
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
    return "The call to the agent failed.";
}

} // namespace orvella
