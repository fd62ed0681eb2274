#include <Platform/IPC/Testing/FakeIpcConnection.hpp>
#include <stdexcept>

namespace orvella {

class FakeIpcConnection::Proxy final : public IpcPerforming {
public:
    Proxy(std::weak_ptr<FakeIpcConnection> connection, IpcErrorHandler errorHandler)
        : connection_(std::move(connection)), errorHandler_(std::move(errorHandler)) {}

    void perform(IpcBytes request, IpcReplyHandler reply) override {
        if (auto connection = connection_.lock()) {
            connection->perform(std::move(request), std::move(reply), errorHandler_);
        } else if (errorHandler_) {
            errorHandler_(makeIpcError(IpcErrorCode::connectionInvalid));
        }
    }

private:
    std::weak_ptr<FakeIpcConnection> connection_;
    IpcErrorHandler errorHandler_;
};

FakeIpcConnection::FakeIpcConnection(std::optional<IpcServiceName> service, IpcConnectionOptions options)
    : service_(std::move(service)), options_(options) {}

std::shared_ptr<FakeIpcConnection> FakeIpcConnection::incoming(IpcPeerCredentials credentials,
                                                               IpcConnectionOptions options) {
    auto connection = std::make_shared<FakeIpcConnection>(std::nullopt, options);
    connection->peerCredentials_ = credentials;
    return connection;
}

void FakeIpcConnection::setPeerRequirement(IpcPeerCheck check) {
    std::lock_guard lock{mutex_};
    peerRequirement_ = std::move(check);
}

void FakeIpcConnection::setExportedObject(std::shared_ptr<IpcPerforming> object) {
    std::lock_guard lock{mutex_};
    exportedObject_ = std::move(object);
}

void FakeIpcConnection::setInterruptionHandler(std::function<void()> handler) {
    std::lock_guard lock{mutex_};
    interruptionHandler_ = std::move(handler);
}

void FakeIpcConnection::setInvalidationHandler(std::function<void()> handler) {
    std::lock_guard lock{mutex_};
    invalidationHandler_ = std::move(handler);
}

void FakeIpcConnection::activate() {
    std::lock_guard lock{mutex_};
    ++activations_;
}

void FakeIpcConnection::resume() {
    activate();
}

void FakeIpcConnection::invalidate() {
    {
        std::lock_guard lock{mutex_};
        ++invalidations_;
    }
    runInvalidation();
}

std::shared_ptr<IpcPerforming> FakeIpcConnection::remoteProxy(IpcErrorHandler errorHandler) {
    std::lock_guard lock{mutex_};
    if (!proxyAvailable_) {
        return nullptr;
    }
    return std::make_shared<Proxy>(weak_from_this(), std::move(errorHandler));
}

std::optional<IpcPeerCredentials> FakeIpcConnection::peerCredentials() const {
    std::lock_guard lock{mutex_};
    return peerCredentials_;
}

void FakeIpcConnection::setProxyAvailable(bool available) {
    std::lock_guard lock{mutex_};
    proxyAvailable_ = available;
}

void FakeIpcConnection::setAutomaticAnswer(std::function<FakeIpcAnswer(const IpcBytes&)> answer) {
    std::lock_guard lock{mutex_};
    automaticAnswer_ = std::move(answer);
}

void FakeIpcConnection::setPeerCredentials(std::optional<IpcPeerCredentials> credentials) {
    std::lock_guard lock{mutex_};
    peerCredentials_ = credentials;
}

std::size_t FakeIpcConnection::activationCount() const {
    std::lock_guard lock{mutex_};
    return activations_;
}

std::size_t FakeIpcConnection::invalidationCount() const {
    std::lock_guard lock{mutex_};
    return invalidations_;
}

IpcPeerCheck FakeIpcConnection::peerRequirement() const {
    std::lock_guard lock{mutex_};
    return peerRequirement_;
}

std::shared_ptr<IpcPerforming> FakeIpcConnection::exportedObject() const {
    std::lock_guard lock{mutex_};
    return exportedObject_;
}

std::size_t FakeIpcConnection::callCount() const {
    std::lock_guard lock{mutex_};
    return calls_.size();
}

IpcBytes FakeIpcConnection::request(std::size_t index) const {
    std::lock_guard lock{mutex_};
    return calls_.at(index).request;
}

bool FakeIpcConnection::isAnswered(std::size_t index) const {
    std::lock_guard lock{mutex_};
    return calls_.at(index).answered;
}

void FakeIpcConnection::reply(std::size_t index, std::optional<IpcBytes> data,
                              std::optional<IpcError> error) {
    IpcReplyHandler handler;
    {
        std::lock_guard lock{mutex_};
        auto& call = calls_.at(index);
        call.answered = true;
        handler = call.reply;
    }
    if (handler) {
        handler(std::move(data), std::move(error));
    }
}

void FakeIpcConnection::failCall(std::size_t index, const IpcError& error) {
    IpcErrorHandler handler;
    {
        std::lock_guard lock{mutex_};
        auto& call = calls_.at(index);
        call.answered = true;
        handler = call.errorHandler;
    }
    if (handler) {
        handler(error);
    }
}

void FakeIpcConnection::interrupt() {
    std::function<void()> handler;
    {
        std::lock_guard lock{mutex_};
        if (interrupted_ || invalidated_) {
            return;
        }
        interrupted_ = true;
        handler = interruptionHandler_;
    }
    if (handler) {
        handler();
    }
}

void FakeIpcConnection::invalidateFromPeer() {
    runInvalidation();
}

bool FakeIpcConnection::deliverCall(IpcBytes request, IpcReplyHandler reply) {
    std::shared_ptr<IpcPerforming> object;
    {
        std::lock_guard lock{mutex_};
        if (invalidated_) {
            return false;
        }
        object = exportedObject_;
    }
    if (!object) {
        return false;
    }
    object->perform(std::move(request), std::move(reply));
    return true;
}

void FakeIpcConnection::perform(IpcBytes request, IpcReplyHandler reply, IpcErrorHandler errorHandler) {
    std::function<FakeIpcAnswer(const IpcBytes&)> automatic;
    bool invalidated = false;
    {
        std::lock_guard lock{mutex_};
        invalidated = invalidated_;
        if (!invalidated) {
            automatic = automaticAnswer_;
            calls_.push_back(Call{request, reply, errorHandler, static_cast<bool>(automatic)});
        }
    }
    if (invalidated) {
        if (errorHandler) {
            errorHandler(makeIpcError(IpcErrorCode::connectionInvalid));
        }
        return;
    }
    if (!automatic) {
        return;
    }
    auto answer = automatic(request);
    if (answer.proxyError) {
        if (errorHandler) {
            errorHandler(*answer.proxyError);
        }
    } else if (reply) {
        reply(std::move(answer.data), std::move(answer.error));
    }
}

void FakeIpcConnection::runInvalidation() {
    std::function<void()> handler;
    std::vector<IpcErrorHandler> failed;
    {
        std::lock_guard lock{mutex_};
        if (invalidated_) {
            return;
        }
        invalidated_ = true;
        handler = invalidationHandler_;
        for (auto& call : calls_) {
            if (!call.answered) {
                call.answered = true;
                failed.push_back(call.errorHandler);
            }
        }
    }
    for (auto& errorHandler : failed) {
        if (errorHandler) {
            errorHandler(makeIpcError(IpcErrorCode::connectionInvalid));
        }
    }
    if (handler) {
        handler();
    }
}

} // namespace orvella
