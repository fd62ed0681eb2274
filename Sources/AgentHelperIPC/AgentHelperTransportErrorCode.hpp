// The error vocabulary of the agent-helper frame layer. Its codes and domain travel between the two
// programs in the error slot of a reply, so they are part of the protocol.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

// An error as it travels in a reply: domain, code and the one localized description.
struct AgentHelperRemoteError {
    std::string domain;
    std::int64_t code;
    std::string localizedDescription;
    friend bool operator==(const AgentHelperRemoteError&, const AgentHelperRemoteError&) = default;
};

class AgentHelperTransportErrorCode : public std::exception {
public:
    // The raw value is the case's number, the code of the error in a reply; each is pinned (position plus
    // one) because peers depend on it.
    enum Case : std::int64_t {
        requestTooLarge = 1,
        responseTooLarge = 2,
        malformedPayload = 3,
        unsupportedProtocol = 4,
        unexpectedMessage = 5,
        authenticationRejected = 6,
        sessionOwnershipMismatch = 7,
        missingProxy = 8,
        emptyResponse = 9,
        mismatchedRequestID = 10,
        requestTimedOut = 11,
    };
    static constexpr std::array<Case, 11> allCases{
        requestTooLarge,   responseTooLarge,       malformedPayload,         unsupportedProtocol,
        unexpectedMessage, authenticationRejected, sessionOwnershipMismatch, missingProxy,
        emptyResponse,     mismatchedRequestID,    requestTimedOut};

    static constexpr std::string_view errorDomain = "io.orvella.agent-helper-transport";

    AgentHelperTransportErrorCode(Case errorCase) : case_(errorCase) {} // NOLINT: implicit from its case
    // A case for 1 to 11 only.
    static std::optional<AgentHelperTransportErrorCode> fromRawValue(std::int64_t rawValue);

    Case errorCase() const { return case_; }
    std::int64_t rawValue() const { return case_; }
    // The error that answers a failed call: this domain, the raw value as code, the message.
    AgentHelperRemoteError nsError() const;
    const char* what() const noexcept override;

    friend bool operator==(const AgentHelperTransportErrorCode& a, const AgentHelperTransportErrorCode& b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

} // namespace orvella

template <> struct std::hash<orvella::AgentHelperTransportErrorCode> {
    std::size_t operator()(const orvella::AgentHelperTransportErrorCode& code) const noexcept {
        return std::hash<std::int64_t>{}(code.rawValue());
    }
};
