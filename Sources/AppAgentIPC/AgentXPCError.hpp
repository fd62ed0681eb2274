// Transport failures of the app's calls to the agent.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace orvella {

class AgentXPCError : public std::exception {
public:
    enum class Case : std::uint8_t {
        remoteFailure,         // the link failed, or the agent answered with an error; carries its text
        connectionInvalidated, // kept for the agent's side; the client reports these as remoteFailure
        connectionInterrupted, // kept for the agent's side; the client reports these as remoteFailure
        missingProxy,          // no proxy of the agent's interface could be made
        emptyResponse,         // a reply with neither bytes nor an error
        unexpectedResponse,    // a reply to another request, or of another kind than the call expects
    };

    static AgentXPCError remoteFailure(std::string description) {
        return AgentXPCError(Case::remoteFailure, std::move(description));
    }
    static AgentXPCError connectionInvalidated() { return AgentXPCError(Case::connectionInvalidated, {}); }
    static AgentXPCError connectionInterrupted() { return AgentXPCError(Case::connectionInterrupted, {}); }
    static AgentXPCError missingProxy() { return AgentXPCError(Case::missingProxy, {}); }
    static AgentXPCError emptyResponse() { return AgentXPCError(Case::emptyResponse, {}); }
    static AgentXPCError unexpectedResponse() { return AgentXPCError(Case::unexpectedResponse, {}); }

    Case errorCase() const { return case_; }
    // The failure's text for remoteFailure; empty otherwise.
    const std::string& remoteDescription() const { return remoteDescription_; }
    const char* what() const noexcept override;

    friend bool operator==(const AgentXPCError& a, const AgentXPCError& b) {
        return a.case_ == b.case_ && a.remoteDescription_ == b.remoteDescription_;
    }

private:
    AgentXPCError(Case errorCase, std::string description)
        : case_(errorCase), remoteDescription_(std::move(description)) {}

    Case case_;
    std::string remoteDescription_;
};

inline constexpr EnumCaseTable<AgentXPCError::Case, std::string_view, 6> agentXPCErrorCases{{
    {AgentXPCError::Case::remoteFailure, "remoteFailure"},
    {AgentXPCError::Case::connectionInvalidated, "connectionInvalidated"},
    {AgentXPCError::Case::connectionInterrupted, "connectionInterrupted"},
    {AgentXPCError::Case::missingProxy, "missingProxy"},
    {AgentXPCError::Case::emptyResponse, "emptyResponse"},
    {AgentXPCError::Case::unexpectedResponse, "unexpectedResponse"},
}};
static_assert(listsEveryCaseOnce(agentXPCErrorCases));

std::string_view rawValue(AgentXPCError::Case errorCase);

} // namespace orvella
