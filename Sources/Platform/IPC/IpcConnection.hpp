// One end of a local IPC link, made by a factory (client) or handed to a listener's delegate (server).
#pragma once

#include <Platform/IPC/IpcPeerCredentials.hpp>
#include <Platform/IPC/IpcPerforming.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvella {

struct IpcConnectionOptions {
    // Inbound messages with a longer body are refused before their body is read or allocated, and the
    // connection is invalidated.
    std::uint32_t maximumInboundBodyBytes = 65536;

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
    // a refusal fails every call with IpcErrorCode::peerRefused and invalidates the connection.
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
