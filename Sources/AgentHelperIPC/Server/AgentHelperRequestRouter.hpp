// Stands between the helper's connections and its control handler: one request at a time, and every
// session bound to the connection that acquired it.
#pragma once

#include <AgentHelperIPC/AgentHelperControlHandling.hpp>
#include <AgentHelperIPC/AgentHelperWireRequest.hpp>
#include <AgentHelperIPC/AgentHelperWireResponse.hpp>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace orvella {

// Connections are named by the identifier the server gave them on admission. A connection holds at most
// one ownership record, and all records belong to one connection, because an acquisition is refused while
// another connection holds one. Records start empty in every helper process.
class AgentHelperRequestRouter {
public:
    explicit AgentHelperRequestRouter(std::shared_ptr<AgentHelperControlHandling> handler);

    // The response of the request's kind; throws AgentHelperTransportErrorCode::sessionOwnershipMismatch
    // for a session the connection does not hold, before the handler is called.
    AgentHelperWireResponse route(const AgentHelperWireRequest& request, const UUID& connectionID);
    // Hands the lost connection's session back to the system, if it held one, and forgets its record.
    void connectionInvalidated(const UUID& connectionID);

private:
    AgentHelperWireResponse routeAcquire(const AcquireSessionRequest& request, const UUID& connectionID);
    void requireOwner(const SessionID& session, const UUID& connectionID) const;
    void removeRecordsOf(const UUID& connectionID);

    mutable std::mutex lock_;
    std::shared_ptr<AgentHelperControlHandling> handler_;
    std::unordered_map<SessionID, UUID> sessionOwners_;
};

} // namespace orvella
