// Makes the connections and listeners of local services; tests pass a fake.
#pragma once

#include <Platform/IPC/IpcConnection.hpp>
#include <Platform/IPC/IpcListener.hpp>
#include <Platform/IPC/IpcServiceName.hpp>
#include <memory>

namespace orvella {

class IpcConnectionFactory {
public:
    virtual ~IpcConnectionFactory() = default;

    // A client connection, not yet active. Releasing its last handle invalidates it.
    virtual std::shared_ptr<IpcConnection> makeConnection(const IpcServiceName& service,
                                                          IpcConnectionOptions options) = 0;
    // A listener, not yet active; its connections use the given options.
    virtual std::shared_ptr<IpcListener> makeListener(const IpcServiceName& service,
                                                      IpcConnectionOptions options) = 0;
};

} // namespace orvella
