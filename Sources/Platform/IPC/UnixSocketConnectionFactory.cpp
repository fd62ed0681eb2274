// Makes Unix socket connections and listeners, each with the factory's fault sink.
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Platform/IPC/UnixSocketInternals.hpp>

namespace orvella {

UnixSocketConnectionFactory::UnixSocketConnectionFactory(asio::io_context& context) : context_(context) {}

std::shared_ptr<IpcConnection> UnixSocketConnectionFactory::makeConnection(const IpcServiceName& service,
                                                                           IpcConnectionOptions options) {
    // Passing true makes the handle invalidate its client connection when the last copy goes; the
    // core receives a copy of the sink as it stands now.
    return std::make_shared<unix_socket::UnixSocketConnection>(
        unix_socket::ConnectionCore::makeClient(context_, service, options, faultSink_), true);
}

std::shared_ptr<IpcListener> UnixSocketConnectionFactory::makeListener(const IpcServiceName& service,
                                                                       IpcConnectionOptions options) {
    // The listener gets the default refusal reporting: its standard limits on the real steady
    // clock.
    return unix_socket::makeUnixSocketListener(context_, service, options, faultSink_);
}

void UnixSocketConnectionFactory::setFaultSink(IpcFaultSink sink) {
    // Only connections and listeners made after this call see the new sink; those made earlier
    // keep their copy.
    faultSink_ = std::move(sink);
}

} // namespace orvella
