// A connection for callers' tests: records what it is asked, holds calls until the test answers them,
// and fires its handlers when the test says. Everything runs synchronously on the calling thread.
#pragma once

#include <Platform/IPC/IpcConnection.hpp>
#include <Platform/IPC/IpcServiceName.hpp>
#include <cstddef>
#include <mutex>
#include <vector>

namespace orvella {

// How an automatic answer completes a call: through the reply (data, error, both or neither), or, when
// proxyError is set, through the proxy's error handler instead.
struct FakeIpcAnswer {
    std::optional<IpcBytes> data;
    std::optional<IpcError> error;
    std::optional<IpcError> proxyError;
};

class FakeIpcConnection final : public IpcConnection, public std::enable_shared_from_this<FakeIpcConnection> {
public:
    // A client connection as a factory makes it; always held by a shared_ptr.
    FakeIpcConnection(std::optional<IpcServiceName> service, IpcConnectionOptions options);
    // A connection as a listener hands it to its delegate, from a peer with these credentials.
    static std::shared_ptr<FakeIpcConnection> incoming(IpcPeerCredentials credentials,
                                                       IpcConnectionOptions options = {});

    // IpcConnection. invalidate() fails every unanswered call with connectionInvalid and runs the
    // invalidation handler once; a call after it fails at once through the proxy's error handler.
    void setPeerRequirement(IpcPeerCheck check) override;
    void setExportedObject(std::shared_ptr<IpcPerforming> object) override;
    void setInterruptionHandler(std::function<void()> handler) override;
    void setInvalidationHandler(std::function<void()> handler) override;
    void activate() override;
    void resume() override;
    void invalidate() override;
    std::shared_ptr<IpcPerforming> remoteProxy(IpcErrorHandler errorHandler) override;
    std::optional<IpcPeerCredentials> peerCredentials() const override;

    // Configuration.
    void setProxyAvailable(bool available);
    // Answers every later call at once; without it calls are held for the test to answer.
    void setAutomaticAnswer(std::function<FakeIpcAnswer(const IpcBytes& request)> answer);
    void setPeerCredentials(std::optional<IpcPeerCredentials> credentials);

    // What the code under test did.
    const std::optional<IpcServiceName>& service() const { return service_; }
    IpcConnectionOptions options() const { return options_; }
    std::size_t activationCount() const;
    std::size_t invalidationCount() const;
    IpcPeerCheck peerRequirement() const;
    std::shared_ptr<IpcPerforming> exportedObject() const;

    // Calls made through its proxies, answered or not, in order.
    std::size_t callCount() const;
    IpcBytes request(std::size_t index) const;
    bool isAnswered(std::size_t index) const;
    // Completes a call through its reply, as often as the test likes (late and repeated replies included).
    void reply(std::size_t index, std::optional<IpcBytes> data, std::optional<IpcError> error);
    // Completes a call through its proxy's error handler.
    void failCall(std::size_t index, const IpcError& error);

    // Events of the peer: each handler runs at most once, as on a real connection.
    void interrupt();
    void invalidateFromPeer();

    // Incoming side: hands a call to the exported object; false when there is none.
    bool deliverCall(IpcBytes request, IpcReplyHandler reply);

private:
    struct Call {
        IpcBytes request;
        IpcReplyHandler reply;
        IpcErrorHandler errorHandler;
        bool answered = false;
    };
    class Proxy;

    void perform(IpcBytes request, IpcReplyHandler reply, IpcErrorHandler errorHandler);
    void runInvalidation();

    std::optional<IpcServiceName> service_;
    IpcConnectionOptions options_;

    mutable std::mutex mutex_;
    bool proxyAvailable_ = true;
    std::function<FakeIpcAnswer(const IpcBytes&)> automaticAnswer_;
    std::optional<IpcPeerCredentials> peerCredentials_;
    IpcPeerCheck peerRequirement_;
    std::shared_ptr<IpcPerforming> exportedObject_;
    std::function<void()> interruptionHandler_;
    std::function<void()> invalidationHandler_;
    bool interrupted_ = false;
    bool invalidated_ = false;
    std::size_t activations_ = 0;
    std::size_t invalidations_ = 0;
    std::vector<Call> calls_;
};

} // namespace orvella
