// A listener for callers' tests: the test plays incoming peers, which meet the requirement and the delegate
// exactly as on a real listener, synchronously on the calling thread.
#pragma once

#include <Platform/IPC/IpcListener.hpp>
#include <Platform/IPC/Testing/FakeIpcConnection.hpp>
#include <mutex>

namespace orvella {

class FakeIpcListener final : public IpcListener {
public:
    explicit FakeIpcListener(std::optional<IpcServiceName> service = std::nullopt,
                             IpcConnectionOptions options = {});

    void setPeerRequirement(IpcPeerCheck check) override;
    void setPeerPreCheck(IpcPeerCheck check) override;
    void setPeerPinnedCheck(IpcPeerCheck check) override;
    void setFavouredUser(std::function<std::optional<uid_t>()> favoured) override;
    void setDelegate(std::shared_ptr<IpcListenerDelegate> delegate) override;
    void activate() override;
    void resume() override;
    void invalidate() override;

    const std::optional<IpcServiceName>& service() const { return service_; }
    IpcConnectionOptions options() const { return options_; }
    bool isActive() const;
    bool isInvalidated() const;
    IpcPeerCheck peerRequirement() const;
    IpcPeerCheck peerPreCheck() const;
    IpcPeerCheck peerPinnedCheck() const;
    std::function<std::optional<uid_t>()> favouredUser() const;

    // A peer with these credentials connects: the admitted connection, or none when the listener is not
    // active, the pre-check or the requirement refuses the peer or the delegate does not accept it.
    std::shared_ptr<FakeIpcConnection> connect(IpcPeerCredentials credentials);

private:
    std::optional<IpcServiceName> service_;
    IpcConnectionOptions options_;
    mutable std::mutex mutex_;
    IpcPeerCheck peerRequirement_;
    IpcPeerCheck peerPreCheck_;
    IpcPeerCheck peerPinnedCheck_;
    std::function<std::optional<uid_t>()> favouredUser_;
    std::shared_ptr<IpcListenerDelegate> delegate_;
    bool active_ = false;
    bool invalidated_ = false;
};

} // namespace orvella
