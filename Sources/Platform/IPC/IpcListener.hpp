// A service's listening end: admits connections and hands them to its delegate.
#pragma once

#include <Platform/IPC/IpcConnection.hpp>
#include <memory>

namespace orvella {

class IpcListenerDelegate {
public:
    virtual ~IpcListenerDelegate() = default;

    // Runs for each connection that passed the listener's peer requirement, before any byte is read. To
    // admit it, configure it, activate it and return true; false closes it without a reply.
    virtual bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) = 0;
};

class IpcListener {
public:
    virtual ~IpcListener() = default;

    // Runs first on every incoming connection, with the peer's credentials; a refusal closes it unread.
    virtual void setPeerRequirement(IpcPeerCheck check) = 0;
    virtual void setDelegate(std::shared_ptr<IpcListenerDelegate> delegate) = 0;

    // Starts accepting connections. Later calls do nothing.
    virtual void activate() = 0;
    virtual void resume() = 0;
    // Stops accepting; connections already admitted stay open.
    virtual void invalidate() = 0;
};

} // namespace orvella
