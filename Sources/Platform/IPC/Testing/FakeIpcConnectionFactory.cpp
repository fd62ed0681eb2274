/*
 * Builds fake connections and listeners, records each one under a single mutex, and runs the
 * stored setup callback on each new connection before returning it. The accessors return copies of
 * the lists.
 */
#include <Platform/IPC/Testing/FakeIpcConnectionFactory.hpp>

namespace orvella {

std::shared_ptr<IpcConnection> FakeIpcConnectionFactory::makeConnection(const IpcServiceName& service,
                                                                        IpcConnectionOptions options) {
    auto connection = std::make_shared<FakeIpcConnection>(service, options);
    std::function<void(FakeIpcConnection&)> setup;
    {
        std::lock_guard lock{mutex_};
        connections_.push_back(connection);
        // The setup is copied under the lock and run after the lock is released, so the callback
        // may call back into the factory without deadlocking. Connections made before
        // setConnectionSetup get no setup.
        setup = setup_;
    }
    if (setup) {
        setup(*connection);
    }
    return connection;
}

std::shared_ptr<IpcListener> FakeIpcConnectionFactory::makeListener(const IpcServiceName& service,
                                                                    IpcConnectionOptions options) {
    auto listener = std::make_shared<FakeIpcListener>(service, options);
    std::lock_guard lock{mutex_};
    listeners_.push_back(listener);
    return listener;
}

void FakeIpcConnectionFactory::setConnectionSetup(std::function<void(FakeIpcConnection&)> setup) {
    std::lock_guard lock{mutex_};
    setup_ = std::move(setup);
}

std::vector<std::shared_ptr<FakeIpcConnection>> FakeIpcConnectionFactory::connections() const {
    std::lock_guard lock{mutex_};
    // The copy is taken under the lock, so later connections do not appear in it.
    return connections_;
}

std::vector<std::shared_ptr<FakeIpcListener>> FakeIpcConnectionFactory::listeners() const {
    std::lock_guard lock{mutex_};
    return listeners_;
}

} // namespace orvella
