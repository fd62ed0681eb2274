// One end of a local IPC link, made by a factory (client) or handed to a listener's delegate (server).
#pragma once

#include <Platform/IPC/IpcPeerCredentials.hpp>
#include <Platform/IPC/IpcPerforming.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvella {

// A peer that stops reading is not worth more memory than a few of the largest replies (a dashboard
// snapshot, a page of history) waiting behind a slow reader.
inline constexpr std::size_t defaultMaximumQueuedOutboundBytes = 16 * 1024 * 1024;
// A local peer writes a whole message in well under a millisecond per megabyte; the rest of this
// allows a loaded machine, and past it the peer is holding the connection with a message it never ends.
inline constexpr std::chrono::milliseconds defaultMessageDeadline{10'000};
// An admission reads the peer's credentials and a few small kernel records of it; one that takes longer
// is being stalled, by the peer or its filesystem.
inline constexpr std::chrono::milliseconds defaultAdmissionDeadline{2'000};
// Each connection holds a socket and a pidfd: this many stay well inside the usual limit of 1024
// descriptors, with room for the rest of the program.
inline constexpr std::size_t defaultMaximumConnections = 256;
// Peers whose identity check has not finished yet; beyond them the listener stops accepting for a while
// and new peers wait in the kernel's queue, so a flood of connections costs no memory here.
inline constexpr std::size_t defaultMaximumPendingAdmissions = 16;
// Identity checks that passed their deadline and have not returned yet, per user: each holds a thread that
// waits in the kernel. A user with this many gets no further check until one returns.
inline constexpr std::size_t maximumAbandonedChecksPerUser = 2;

struct IpcConnectionOptions {
    // Inbound messages with a longer body are refused before their body is read or allocated, and the
    // connection is invalidated.
    std::uint32_t maximumInboundBodyBytes = 65536;
    // Bytes waiting to be written to the peer; a message that would pass this while others wait ends
    // the connection instead (a single message is always taken, whatever its size).
    std::size_t maximumQueuedOutboundBytes = defaultMaximumQueuedOutboundBytes;
    // A message whose first byte arrived must be complete within this, or the connection ends.
    std::chrono::milliseconds messageDeadline = defaultMessageDeadline;
    // Listener only: a peer must pass its checks within this, or it is refused.
    std::chrono::milliseconds admissionDeadline = defaultAdmissionDeadline;
    // Listener only: connections open at once; a peer beyond them is closed unread.
    std::size_t maximumConnections = defaultMaximumConnections;
    // Listener only: connections open at once from processes of one user (by the uid the kernel recorded),
    // so that no user holds every connection; beyond them the user's peer is closed unread.
    std::size_t maximumConnectionsPerUser = defaultMaximumConnections;
    // Listener only: peers being checked at once.
    std::size_t maximumPendingAdmissions = defaultMaximumPendingAdmissions;
    // A connection on which nothing arrives and no call is being answered for this long ends; zero: never.
    std::chrono::milliseconds idleDeadline{0};

    bool operator==(const IpcConnectionOptions&) const = default;
};

// Handlers run on the connection's executor, one at a time; calls of one connection reach its exported
// object in order, one after another. The interruption handler runs at most once, when the peer goes away
// after the link was up; the invalidation handler runs at most once, last, whatever ended the connection.
// Every call still waiting then fails through its proxy's error handler first.
class IpcConnection {
public:
    virtual ~IpcConnection() = default;

    // Client side: the check the service's process must pass (its credentials are read on connecting);
    // a refusal fails every call with IpcErrorCode::peerRefused and invalidates the connection, as does a
    // process that cannot be pinned by a pidfd. Once admitted, only that process's bytes are taken, and
    // only while it runs: when it exits, the connection ends as when the peer goes away.
    virtual void setPeerRequirement(IpcPeerCheck check) = 0;
    virtual void setExportedObject(std::shared_ptr<IpcPerforming> object) = 0;
    virtual void setInterruptionHandler(std::function<void()> handler) = 0;
    virtual void setInvalidationHandler(std::function<void()> handler) = 0;

    // Starts the connection; calls made before are held until it is up. Later calls do nothing.
    virtual void activate() = 0;
    // Same as activate(), for callers that resume a suspended connection.
    virtual void resume() = 0;
    // Closes the connection for good; waiting calls fail and the invalidation handler runs.
    virtual void invalidate() = 0;

    // A proxy whose calls reach the peer's exported object; none when no proxy can be made.
    virtual std::shared_ptr<IpcPerforming> remoteProxy(IpcErrorHandler errorHandler) = 0;

    // The peer's credentials, once known (server side: from the start; client side: once connected).
    virtual std::optional<IpcPeerCredentials> peerCredentials() const = 0;
};

} // namespace orvella
