/*
 * Stores the checks, delegate and favoured-user callback a listener is given so tests can read
 * them back, and lets a test play an incoming peer through connect. A peer is admitted only while
 * the listener is activated and not invalidated. It must then pass the pre-check and the
 * requirement, in that order, and be accepted by the delegate. The pinned check and favoured user
 * are only stored. One mutex guards the mutable state.
 */
#include <Platform/IPC/Testing/FakeIpcListener.hpp>

namespace orvella {

FakeIpcListener::FakeIpcListener(std::optional<IpcServiceName> service, IpcConnectionOptions options)
    : service_(std::move(service)), options_(options) {}

void FakeIpcListener::setPeerRequirement(IpcPeerCheck check) {
    std::lock_guard lock{mutex_};
    peerRequirement_ = std::move(check);
}

void FakeIpcListener::setPeerPreCheck(IpcPeerCheck check) {
    std::lock_guard lock{mutex_};
    peerPreCheck_ = std::move(check);
}

void FakeIpcListener::setPeerPinnedCheck(IpcPeerCheck check) {
    std::lock_guard lock{mutex_};
    peerPinnedCheck_ = std::move(check);
}

void FakeIpcListener::setFavouredUser(std::function<std::optional<uid_t>()> favoured) {
    std::lock_guard lock{mutex_};
    favouredUser_ = std::move(favoured);
}

void FakeIpcListener::setDelegate(std::shared_ptr<IpcListenerDelegate> delegate) {
    std::lock_guard lock{mutex_};
    delegate_ = std::move(delegate);
}

void FakeIpcListener::activate() {
    std::lock_guard lock{mutex_};
    active_ = true;
}

void FakeIpcListener::resume() {
    activate();
}

void FakeIpcListener::invalidate() {
    std::lock_guard lock{mutex_};
    invalidated_ = true;
}

bool FakeIpcListener::isActive() const {
    std::lock_guard lock{mutex_};
    // Invalidation is final: activate or resume after invalidate still leaves this false.
    return active_ && !invalidated_;
}

bool FakeIpcListener::isInvalidated() const {
    std::lock_guard lock{mutex_};
    return invalidated_;
}

IpcPeerCheck FakeIpcListener::peerRequirement() const {
    std::lock_guard lock{mutex_};
    return peerRequirement_;
}

IpcPeerCheck FakeIpcListener::peerPinnedCheck() const {
    std::lock_guard lock{mutex_};
    return peerPinnedCheck_;
}

std::function<std::optional<uid_t>()> FakeIpcListener::favouredUser() const {
    std::lock_guard lock{mutex_};
    return favouredUser_;
}

IpcPeerCheck FakeIpcListener::peerPreCheck() const {
    std::lock_guard lock{mutex_};
    return peerPreCheck_;
}

std::shared_ptr<FakeIpcConnection> FakeIpcListener::connect(IpcPeerCredentials credentials) {
    IpcPeerCheck preCheck;
    IpcPeerCheck requirement;
    std::shared_ptr<IpcListenerDelegate> delegate;
    {
        std::lock_guard lock{mutex_};
        if (!active_ || invalidated_) {
            return nullptr;
        }
        // The callbacks are copied under the lock and called after it, so they may call back into
        // the listener. An unset check admits.
        preCheck = peerPreCheck_;
        requirement = peerRequirement_;
        delegate = delegate_;
    }
    if (preCheck && preCheck(credentials) != IpcAdmission::admit) {
        return nullptr;
    }
    if (requirement && requirement(credentials) != IpcAdmission::admit) {
        return nullptr;
    }
    auto connection = FakeIpcConnection::incoming(credentials, options_);
    // Without a delegate every peer is refused. For example, a peer passing both checks with no
    // setDelegate call gets nullptr.
    if (!delegate || !delegate->shouldAcceptNewConnection(connection)) {
        return nullptr;
    }
    return connection;
}

} // namespace orvella
