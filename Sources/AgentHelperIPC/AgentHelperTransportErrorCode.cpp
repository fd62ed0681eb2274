// Codes, messages and the reply form of transport errors.
#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>

namespace orvella {

// The cases are contiguous from 1 to 11, so a single range check suffices. For example, 0 or 12
// gives nullopt and 3 gives malformedPayload.
std::optional<AgentHelperTransportErrorCode>
AgentHelperTransportErrorCode::fromRawValue(std::int64_t rawValue) {
    if (rawValue < requestTooLarge || rawValue > requestTimedOut) {
        return std::nullopt;
    }
    return AgentHelperTransportErrorCode{static_cast<Case>(rawValue)};
}

// Each case has a fixed message. It becomes the localized description of the remote error, so both
// programs see the same text.
const char* AgentHelperTransportErrorCode::what() const noexcept {
    switch (case_) {
    case requestTooLarge:
        return "Control request exceeds its byte budget";
    case responseTooLarge:
        return "Control response exceeds its byte budget";
    case malformedPayload:
        return "Control payload is malformed";
    case unsupportedProtocol:
        return "Control protocol version is unsupported";
    case unexpectedMessage:
        return "Control message kind is unexpected";
    case authenticationRejected:
        return "Control peer authentication failed";
    case sessionOwnershipMismatch:
        return "Control session belongs to another connection";
    case missingProxy:
        return "Control XPC proxy is unavailable";
    case emptyResponse:
        return "Control XPC returned no response";
    case mismatchedRequestID:
        return "Control response correlation identifier does not match";
    case requestTimedOut:
        return "Control XPC request exceeded its transport deadline";
    }
    // Reached only if case_ holds a value outside the named cases.
    return "Control payload is malformed";
}

// Pairs the fixed domain with the case's pinned number, so the peer can map the code back with
// fromRawValue.
AgentHelperRemoteError AgentHelperTransportErrorCode::nsError() const {
    return AgentHelperRemoteError{std::string{errorDomain}, rawValue(), what()};
}

} // namespace orvella
