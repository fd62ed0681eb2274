// Connections and listeners over Unix stream sockets, run on the caller's Asio io_context.
#pragma once

#include <Platform/IPC/IpcConnectionFactory.hpp>
#include <Platform/IPC/IpcFault.hpp>
#include <memory>
#include <system_error>

namespace asio {
class io_context;
}

namespace orvella {

// A listener that cannot take its socket (untrusted or uncreatable folder, address in use, bind failure).
class IpcListenerError : public std::system_error {
public:
    using std::system_error::system_error;
};

// Handlers of every connection run on that connection's own strand of the io_context, so connections run
// concurrently when several threads run it. A listener first adopts a socket passed by systemd
// (sd_listen_fds) that listens on the service's path, else binds the path itself. A client reads the
// credentials of the process that listens: with socket activation that is the service manager, so a
// client check of the service's own executable needs a service that binds its socket itself. A client
// whose requirement admitted that process then takes bytes written by it alone: another holder of the
// listening socket may accept the connection and read the calls, but its replies end the connection.
class UnixSocketConnectionFactory final : public IpcConnectionFactory {
public:
    explicit UnixSocketConnectionFactory(asio::io_context& context);

    std::shared_ptr<IpcConnection> makeConnection(const IpcServiceName& service,
                                                  IpcConnectionOptions options) override;
    // activate() of the listener throws IpcListenerError when it cannot listen.
    std::shared_ptr<IpcListener> makeListener(const IpcServiceName& service,
                                              IpcConnectionOptions options) override;

    // Where the connections and listeners made from now on report the faults they survive (a throwing
    // delegate, peer check, handler or service; a failed accept). Set it before making any: it is not
    // synchronised with connections being made on other threads.
    void setFaultSink(IpcFaultSink sink);

private:
    asio::io_context& context_;
    IpcFaultSink faultSink_;
};

} // namespace orvella
