// Admission, the table of admitted connections and the once-only handling of a lost connection.
#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentHelperIPC/Server/AgentHelperXPCServer.hpp>
#include <AgentHelperIPC/Server/AgentHelperXPCService.hpp>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orvella {

// Admits peers, keeps the table of admitted connections and reports each lost connection to the
// router once. It derives from enable_shared_from_this so that the connection's handlers can hold
// it weakly. It must be owned by a shared_ptr, as the server's constructor does; otherwise
// weak_from_this is empty and the handlers do nothing.
class AgentHelperXPCServer::ListenerDelegate final : public IpcListenerDelegate,
                                                     public std::enable_shared_from_this<ListenerDelegate> {
public:
    ListenerDelegate(std::shared_ptr<AgentHelperRequestRouter> router,
                     std::shared_ptr<AgentHelperPeerAuthorizing> authorizer,
                     std::function<void()> onConnectionLost)
        : router_(std::move(router)), authorizer_(std::move(authorizer)),
          onConnectionLost_(std::move(onConnectionLost)) {}

    bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) override {
        // A connection whose peer credentials cannot be read is refused before the authorizer sees
        // it.
        const auto credentials = connection->peerCredentials();
        if (!credentials) {
            return false;
        }
        // Kept in the record, so that closeConnectionsNoLongerPermitted can judge the same peer
        // again later without reading its credentials anew.
        const AgentHelperPeerIdentity peer{
            .processIdentifier = credentials->processIdentifier,
            .effectiveUserIdentifier = credentials->userIdentifier,
            .effectiveGroupIdentifier = credentials->groupIdentifier,
        };
        if (!authorizer_->permits(peer)) {
            return false;
        }
        // A fresh identifier per connection means a new connection from the same process starts
        // with no ownership record in the router.
        const auto connectionID = UUID::random();
        auto service = std::make_shared<AgentHelperXPCService>(connectionID, router_);
        {
            // Recorded before the handlers are set and the connection is activated, so that any
            // loss or invalidation reported later finds the entry.
            std::lock_guard lock{lock_};
            services_.emplace(connectionID, Admitted{service, peer, connection});
        }
        connection->setExportedObject(service);
        const std::weak_ptr<ListenerDelegate> weakDelegate = weak_from_this();
        const std::weak_ptr<AgentHelperXPCService> weakService = service;
        // The handlers capture weak pointers because services_ holds the connection, and the
        // connection holds its handlers; strong captures would form a cycle. An interruption
        // reports the loss but keeps the record, so the connection can still be ended from here.
        connection->setInterruptionHandler([weakDelegate, weakService, connectionID] {
            if (auto delegate = weakDelegate.lock()) {
                delegate->connectionLost(connectionID, weakService.lock());
            }
        });
        // Reports the loss first (a no-op after an interruption already did), then drops the
        // record and its lost mark, releasing the connection and its service.
        connection->setInvalidationHandler([weakDelegate, weakService, connectionID] {
            if (auto delegate = weakDelegate.lock()) {
                delegate->connectionLost(connectionID, weakService.lock());
                // Taken only after connectionLost returns, because connectionLost takes the same
                // non-recursive mutex itself.
                std::lock_guard lock{delegate->lock_};
                delegate->services_.erase(connectionID);
                delegate->lostConnections_.erase(connectionID);
            }
        });
        // Activated last, so that the exported object and both handlers are in place before any
        // request or loss can arrive.
        connection->activate();
        // A peer admitted now is the console user's: whoever held the console before keeps nothing open.
        closeConnectionsNoLongerPermitted();
        return true;
    }

    void closeConnectionsNoLongerPermitted() {
        std::vector<std::pair<AgentHelperPeerIdentity, std::shared_ptr<IpcConnection>>> admitted;
        {
            std::lock_guard lock{lock_};
            for (const auto& [connectionID, entry] : services_) {
                // Connections whose loss was already handled but which are not yet invalidated are
                // left alone.
                if (!lostConnections_.contains(connectionID)) {
                    admitted.emplace_back(entry.peer, entry.connection);
                }
            }
        }
        // Outside the lock: the authorizer asks the console, and an invalidation reports the loss, which
        // takes the lock.
        for (const auto& [peer, connection] : admitted) {
            if (!authorizer_->permits(peer)) {
                // Invalidation runs the invalidation handler, which erases the record from
                // services_. The loop walks a copy, and holds the connection itself, so this does
                // not disturb it.
                connection->invalidate();
            }
        }
    }

private:
    // The only strong owner of the exported service; the connection's handlers reach it through a
    // weak pointer.
    struct Admitted {
        std::shared_ptr<AgentHelperXPCService> service;
        AgentHelperPeerIdentity peer;
        // Kept until its invalidation, so that it can be ended from here.
        std::shared_ptr<IpcConnection> connection;
    };

    // Each connection's loss is handled once, also when an interruption is followed by an invalidation.
    void connectionLost(const UUID& connectionID, const std::shared_ptr<AgentHelperXPCService>& service) {
        {
            std::lock_guard lock{lock_};
            // insert fails for an identifier already present. For example, an interruption inserts
            // the identifier and tells the router; a following invalidation finds it and returns
            // here.
            if (!lostConnections_.insert(connectionID).second) {
                return;
            }
        }
        // The router takes its own lock; this one is never held with it.
        if (service) {
            router_->connectionInvalidated(service->connectionID());
        }
        // Runs without the lock, on whichever thread delivered the handler.
        if (onConnectionLost_) {
            onConnectionLost_();
        }
    }

    // Guards services_ and lostConnections_; the other fields are set once in the constructor.
    std::mutex lock_;
    std::shared_ptr<AgentHelperRequestRouter> router_;
    std::shared_ptr<AgentHelperPeerAuthorizing> authorizer_;
    std::function<void()> onConnectionLost_;
    std::unordered_map<UUID, Admitted> services_;
    std::unordered_set<UUID> lostConnections_;
};

AgentHelperXPCServer::AgentHelperXPCServer(Composition, std::shared_ptr<IpcListener> listener,
                                           std::optional<AgentHelperPeerPolicy> policy,
                                           std::shared_ptr<AgentHelperControlHandling> handler,
                                           std::shared_ptr<AgentHelperPeerAuthorizing> authorizer,
                                           std::function<void()> onConnectionLost)
    : listener_(std::move(listener)), listenerDelegate_(std::make_shared<ListenerDelegate>(
                                          std::make_shared<AgentHelperRequestRouter>(std::move(handler)),
                                          authorizer, std::move(onConnectionLost))) {
    // The outer optional is empty when there is no group check. If it is set but the inner one is
    // empty, every peer is refused. If the inner one holds a group, the peer's group must equal
    // it.
    std::optional<std::optional<gid_t>> group;
    if (policy && policy->installedAgent) {
        group = policy->installedAgent->group;
    }
    // The authorizer runs here too, so a peer who is not the console user is refused before any
    // identity check.
    listener_->setPeerPreCheck([authorizer, group](const IpcPeerCredentials& credentials) {
        if (group && (!*group || credentials.groupIdentifier != **group)) {
            return IpcAdmission::refusal("not_agent_group", "not connected with the agent's group");
        }
        const AgentHelperPeerIdentity peer{
            .processIdentifier = credentials.processIdentifier,
            .effectiveUserIdentifier = credentials.userIdentifier,
            .effectiveGroupIdentifier = credentials.groupIdentifier,
        };
        return authorizer->permits(peer)
                   ? IpcAdmission::admit
                   : IpcAdmission::refusal("not_console_user", "not a process of the console user");
    });
    // By user, not by group: any local user may run the installed agent and connect with its group.
    listener_->setFavouredUser(
        [authorizer]() -> std::optional<uid_t> { return authorizer->permittedUser(); });
    // Without a policy, no requirement is set.
    if (policy) {
        // The agent connects from a user's folder, never through a socket only root could have made.
        std::optional<std::filesystem::path> executable;
        // The executable, and with it the pinned check, exist only for an installed agent;
        // otherwise the requirement is checked with no executable.
        if (policy->installedAgent) {
            executable = policy->installedAgent->executable;
            // Pinned to the installed file, the check never asks a filesystem a user serves: it also judges a
            // peer whose user has checks stuck.
            listener_->setPeerPinnedCheck(agentHelperPeerCheck(policy->codeRequirement, false, executable));
        }
        listener_->setPeerRequirement(
            agentHelperPeerCheck(std::move(policy->codeRequirement), false, std::move(executable)));
    }
    // The delegate is set after every check, so no connection reaches it unchecked.
    listener_->setDelegate(listenerDelegate_);
}

// A requirement text becomes a policy without an installed agent, so no group or executable check.
// No text means no policy at all.
AgentHelperXPCServer::AgentHelperXPCServer(std::shared_ptr<IpcListener> listener,
                                           std::optional<std::string> signingRequirement,
                                           std::shared_ptr<AgentHelperControlHandling> handler,
                                           std::shared_ptr<AgentHelperPeerAuthorizing> authorizer,
                                           std::function<void()> onConnectionLost)
    : AgentHelperXPCServer(Composition{}, std::move(listener),
                           signingRequirement
                               ? std::optional<AgentHelperPeerPolicy>{AgentHelperPeerPolicy{
                                     .codeRequirement = std::move(*signingRequirement), .installedAgent = {}}}
                               : std::nullopt,
                           std::move(handler), std::move(authorizer), std::move(onConnectionLost)) {}

AgentHelperXPCServer::AgentHelperXPCServer(std::shared_ptr<IpcListener> listener,
                                           AgentHelperPeerPolicy policy,
                                           std::shared_ptr<AgentHelperControlHandling> handler,
                                           std::shared_ptr<AgentHelperPeerAuthorizing> authorizer,
                                           std::function<void()> onConnectionLost)
    : AgentHelperXPCServer(Composition{}, std::move(listener), std::move(policy), std::move(handler),
                           std::move(authorizer), std::move(onConnectionLost)) {}

AgentHelperXPCServer::AgentHelperXPCServer(IpcConnectionFactory& factory,
                                           std::shared_ptr<AgentHelperControlHandling> handler,
                                           std::shared_ptr<AgentHelperPeerAuthorizing> authorizer)
    : AgentHelperXPCServer(factory, std::move(handler), std::move(authorizer),
                           AgentHelperPeerPolicy::installed()) {}

AgentHelperXPCServer::AgentHelperXPCServer(IpcConnectionFactory& factory,
                                           std::shared_ptr<AgentHelperControlHandling> handler,
                                           std::shared_ptr<AgentHelperPeerAuthorizing> authorizer,
                                           AgentHelperPeerPolicy policy)
    : AgentHelperXPCServer(Composition{},
                           factory.makeListener(agentHelperServiceName(), agentHelperListenerOptions),
                           std::move(policy), std::move(handler), std::move(authorizer), nullptr) {}

AgentHelperXPCServer::~AgentHelperXPCServer() {
    // Only the listener is invalidated here; the admitted connections are not ended.
    listener_->invalidate();
}

void AgentHelperXPCServer::activate() {
    listener_->activate();
}

void AgentHelperXPCServer::invalidate() {
    listener_->invalidate();
}

void AgentHelperXPCServer::closeConnectionsNoLongerPermitted() {
    listenerDelegate_->closeConnectionsNoLongerPermitted();
}

} // namespace orvella
