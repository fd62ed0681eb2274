// A factory for callers' tests: makes fake connections and listeners and keeps every one it made.
#pragma once

#include <Platform/IPC/IpcConnectionFactory.hpp>
#include <Platform/IPC/Testing/FakeIpcConnection.hpp>
#include <Platform/IPC/Testing/FakeIpcListener.hpp>
#include <mutex>
#include <vector>

namespace orvella {

class FakeIpcConnectionFactory final : public IpcConnectionFactory {
public:
    std::shared_ptr<IpcConnection> makeConnection(const IpcServiceName& service,
                                                  IpcConnectionOptions options) override;
    std::shared_ptr<IpcListener> makeListener(const IpcServiceName& service,
                                              IpcConnectionOptions options) override;

    // Runs on every new connection before it is returned (to script its answers or hide its proxy).
    void setConnectionSetup(std::function<void(FakeIpcConnection&)> setup);

    std::vector<std::shared_ptr<FakeIpcConnection>> connections() const;
    std::vector<std::shared_ptr<FakeIpcListener>> listeners() const;

private:
    mutable std::mutex mutex_;
    std::function<void(FakeIpcConnection&)> setup_;
    std::vector<std::shared_ptr<FakeIpcConnection>> connections_;
    std::vector<std::shared_ptr<FakeIpcListener>> listeners_;
};

} // namespace orvella
