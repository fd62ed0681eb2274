// The helper control client of a build without a helper, and the client error's texts.
#include <FanControlContracts/HelperControlClient.hpp>

namespace orvella {

// Maps each case to a fixed message. The switch has no default, so a compiler can warn when a new
// case is left unhandled.
const char* HelperControlClientError::what() const noexcept {
    switch (case_) {
    case connectionInterrupted:
        return "helper connection interrupted";
    case connectionInvalidated:
        return "helper connection invalidated";
    case serviceUnavailable:
        return "helper service unavailable";
    case authenticationFailed:
        return "helper refused the agent as its peer";
    case protocolMismatch:
        return "helper protocol mismatch";
    case requestTooLarge:
        return "helper request too large";
    case malformedResponse:
        return "helper response malformed";
    case mismatchedResponse:
        return "helper response does not answer the request";
    case requestTimedOut:
        return "helper request timed out";
    case sessionOwnershipMismatch:
        return "helper session belongs to another connection";
    }
    // Reached only for a value outside the listed cases, for instance one produced by casting an
    // integer.
    return "helper control client error";
}

// The co_return makes the body a coroutine. The throw therefore happens when the caller co_awaits
// the result, not at the call itself, and it surfaces at that co_await.
asio::awaitable<void> UnavailableHelperControlClient::reconnect() {
    throw HelperControlClientError{HelperControlClientError::serviceUnavailable};
    co_return;
}

// Every call ends in serviceUnavailable. The result after co_return only gives the coroutine its
// return type.
asio::awaitable<SessionAcquisitionResult>
UnavailableHelperControlClient::acquireSession(AcquireSessionRequest) {
    throw HelperControlClientError{HelperControlClientError::serviceUnavailable};
    co_return SessionAcquisitionResult::rejected(SessionAcquisitionRejection::helperNotAppleOwned);
}

// Same pattern: the request is accepted by value and ignored, and awaiting always throws.
asio::awaitable<UpdateControlResult> UnavailableHelperControlClient::updateControl(ControlUpdateRequest) {
    throw HelperControlClientError{HelperControlClientError::serviceUnavailable};
    co_return UpdateControlResult::rejected(UpdateControlRejection::noActiveSession);
}

asio::awaitable<RestoreSystemControlResult>
UnavailableHelperControlClient::restoreSystemControl(RestoreSystemControlRequest) {
    throw HelperControlClientError{HelperControlClientError::serviceUnavailable};
    co_return RestoreSystemControlResult::rejected(RestoreRequestRejection::operationInProgress);
}

// As above, no request reaches anything, and awaiting ends in serviceUnavailable.
asio::awaitable<ReleaseSessionResult> UnavailableHelperControlClient::releaseSession(ReleaseSessionRequest) {
    throw HelperControlClientError{HelperControlClientError::serviceUnavailable};
    co_return ReleaseSessionResult::rejected(ReleaseSessionRejection::operationInProgress);
}

} // namespace orvella
