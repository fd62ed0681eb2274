// The agent's whole view of the privileged helper. Every helper decision comes back as a result
// value; a thrown HelperControlClientError means only that the agent cannot tell what became of
// the request. Each request operation sends exactly one request and accepts exactly one reply.
#pragma once

#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/HelperControlClientError.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <FanControlContracts/SessionRelease.hpp>
#include <FanControlContracts/SystemControlRestoration.hpp>
#include <asio/awaitable.hpp>

namespace orvella {

class HelperControlClient {
public:
    virtual ~HelperControlClient() = default;

    // Drops the current connection, if any, and opens a fresh one at once; the helper restores
    // system fan control for a session the dropped connection owned.
    virtual asio::awaitable<void> reconnect() = 0;
    // Arguments are taken by value: they must outlive the caller's suspension.
    virtual asio::awaitable<SessionAcquisitionResult> acquireSession(AcquireSessionRequest request) = 0;
    virtual asio::awaitable<UpdateControlResult> updateControl(ControlUpdateRequest request) = 0;
    virtual asio::awaitable<RestoreSystemControlResult>
    restoreSystemControl(RestoreSystemControlRequest request) = 0;
    virtual asio::awaitable<ReleaseSessionResult> releaseSession(ReleaseSessionRequest request) = 0;
};

// For a build without a helper: every operation throws serviceUnavailable.
class UnavailableHelperControlClient final : public HelperControlClient {
public:
    asio::awaitable<void> reconnect() override;
    asio::awaitable<SessionAcquisitionResult> acquireSession(AcquireSessionRequest request) override;
    asio::awaitable<UpdateControlResult> updateControl(ControlUpdateRequest request) override;
    asio::awaitable<RestoreSystemControlResult>
    restoreSystemControl(RestoreSystemControlRequest request) override;
    asio::awaitable<ReleaseSessionResult> releaseSession(ReleaseSessionRequest request) override;
};

} // namespace orvella
