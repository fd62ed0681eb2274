// Serves one virtual device on its three sockets: the controller exchange, the facts and power-event
// channel, and the control channel.
#pragma once

#include <VirtualMac/VirtualMacDevice.hpp>
#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/steady_timer.hpp>
#include <deque>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace orvella::virtualmac {

class DeviceServer {
public:
    // Binds "smc.sock" and "facts.sock" (anyone may connect) and "control.sock" (the owner only) in the
    // folder, replacing stale sockets; throws std::system_error when a socket cannot be bound, and then
    // leaves none of them.
    DeviceServer(asio::io_context& context, VirtualMacDevice& device, std::filesystem::path directory);
    ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    void start();

    // None when a socket address holds the path of each socket in the folder; otherwise why the longest
    // does not fit, with its path and the limit.
    static std::optional<std::string> socketPathTooLong(const std::filesystem::path& directory);

private:
    using Socket = asio::local::stream_protocol::socket;
    using Acceptor = asio::local::stream_protocol::acceptor;

    struct Subscriber {
        explicit Subscriber(Socket socket);
        Socket socket;
        std::deque<std::string> queue;
        asio::steady_timer wakeUp;
    };

    Acceptor bind(const std::string& name, unsigned permissions);
    asio::awaitable<void> accept(Acceptor& acceptor, int channel);
    asio::awaitable<void> serveExchange(Socket socket);
    asio::awaitable<void> serveLines(Socket socket, bool control);
    asio::awaitable<void> deliverEvents(std::shared_ptr<Subscriber> subscriber);
    void publish(PowerEvent event, std::uint64_t sequence);

    asio::io_context& context_;
    VirtualMacDevice& device_;
    std::filesystem::path directory_;
    Acceptor exchange_;
    Acceptor facts_;
    Acceptor control_;
    std::list<std::shared_ptr<Subscriber>> subscribers_;
};

} // namespace orvella::virtualmac
