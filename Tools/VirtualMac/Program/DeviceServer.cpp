// The device program's sockets, served on one thread.
#include "DeviceServer.hpp"

#include <Platform/Posix/UnixSocketPath.hpp>
#include <SMCExchange/SMCExchangeFrame.hpp>
#include <VirtualMac/DeviceChannels.hpp>
#include <array>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <chrono>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace orvella::virtualmac {

namespace {

// accept picks the serving coroutine by these values; any value other than the first two is served
// as the control channel.
enum Channel { exchangeChannel, factsChannel, controlChannel };

// The peer's user ID from the kernel, or none when it cannot be read.
std::optional<std::uint32_t> peerUserID(int descriptor) {
    // SO_PEERCRED gives the credentials the peer had when it connected.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

} // namespace

// The member socket is built first, as it is declared before wakeUp, so the timer takes its
// executor from the member; the parameter has already been moved from.
DeviceServer::Subscriber::Subscriber(Socket socket)
    : socket(std::move(socket)), wakeUp(this->socket.get_executor()) {}

DeviceServer::DeviceServer(asio::io_context& context, VirtualMacDevice& device,
                           std::filesystem::path directory)
    : context_(context), device_(device), directory_(std::move(directory)), exchange_(context),
      facts_(context), control_(context) {
    // Bound in this order, so a failure leaves at most the earlier ones to remove; a failing bind
    // removes its own file when it bound it.
    try {
        exchange_ = bind("smc.sock", 0666);
        facts_ = bind("facts.sock", 0666);
        control_ = bind("control.sock", 0600);
    } catch (const std::system_error&) {
        // Nobody would serve the sockets bound before the one that failed.
        std::error_code ignored;
        if (exchange_.is_open()) {
            std::filesystem::remove(directory_ / "smc.sock", ignored);
        }
        if (facts_.is_open()) {
            std::filesystem::remove(directory_ / "facts.sock", ignored);
        }
        // Rethrown before the power handler is set, so the device never holds a handler into a
        // server that was not built.
        throw;
    }
    // The handler captures this; the destructor clears it before anything else.
    device_.setPowerEventHandler(
        [this](PowerEvent event, std::uint64_t sequence) { publish(event, sequence); });
}

DeviceServer::~DeviceServer() {
    // Cleared first, so the device stops calling publish on a server being destroyed.
    device_.setPowerEventHandler({});
    std::error_code ignored;
    for (const char* name : {"smc.sock", "facts.sock", "control.sock"}) {
        std::filesystem::remove(directory_ / name, ignored);
    }
}

std::optional<std::string> DeviceServer::socketPathTooLong(const std::filesystem::path& directory) {
    // The longest of the three names.
    return posix::socketPathTooLong(directory / "control.sock");
}

DeviceServer::Acceptor DeviceServer::bind(const std::string& name, unsigned permissions) {
    const auto path = directory_ / name;
    if (const auto tooLong = posix::socketPathTooLong(path)) {
        throw std::system_error(ENAMETOOLONG, std::generic_category(), *tooLong);
    }
    struct stat status {};
    // lstat does not follow a symbolic link, and only a socket is unlinked; any other file at the
    // path makes the bind below fail instead of being deleted.
    if (::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
        ::unlink(path.c_str()); // left by an earlier run
    }
    // Created with the final rights, so nobody can connect before they apply.
    const mode_t previous = ::umask(0777 & ~permissions);
    Acceptor acceptor{context_};
    std::error_code error;
    acceptor.open(asio::local::stream_protocol{}, error);
    if (!error) {
        acceptor.bind(asio::local::stream_protocol::endpoint{path.string()}, error);
    }
    ::umask(previous);
    if (error) {
        throw std::system_error(error, "cannot serve " + path.string());
    }
    acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        ::unlink(path.c_str()); // bound here, and served by nobody
        throw std::system_error(error, "cannot serve " + path.string());
    }
    ::chmod(path.c_str(), permissions);
    return acceptor;
}

// Spawns one accept loop per socket; they run once the context runs.
void DeviceServer::start() {
    asio::co_spawn(context_, accept(exchange_, exchangeChannel), asio::detached);
    asio::co_spawn(context_, accept(facts_, factsChannel), asio::detached);
    asio::co_spawn(context_, accept(control_, controlChannel), asio::detached);
}

asio::awaitable<void> DeviceServer::accept(Acceptor& acceptor, int channel) {
    // Ends when the acceptor is closed, or when a pending accept is aborted.
    while (acceptor.is_open()) {
        std::error_code error;
        Socket socket{context_};
        co_await acceptor.async_accept(socket, asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            if (error == asio::error::operation_aborted) {
                co_return;
            }
            // Out of descriptors or memory: let the moment pass instead of spinning.
            asio::steady_timer pause{context_, std::chrono::milliseconds(100)};
            // The wait's own error is ignored; the loop accepts again either way.
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
            continue;
        }
        switch (channel) {
        case exchangeChannel:
            // Each connection gets its own coroutine, and the loop goes straight back to
            // accepting.
            asio::co_spawn(context_, serveExchange(std::move(socket)), asio::detached);
            break;
        case factsChannel:
            asio::co_spawn(context_, serveLines(std::move(socket), false), asio::detached);
            break;
        default:
            asio::co_spawn(context_, serveLines(std::move(socket), true), asio::detached);
            break;
        }
    }
}

asio::awaitable<void> DeviceServer::serveExchange(Socket socket) {
    // Read once per connection; a connection whose credentials cannot be read is closed unserved
    // when the coroutine ends.
    const auto peer = peerUserID(socket.native_handle());
    if (!peer) {
        co_return;
    }
    try {
        for (;;) {
            smc::ExchangeHeaderBytes header{};
            // The fixed-size header is read in full before it is decoded.
            co_await asio::async_read(socket, asio::buffer(header), asio::use_awaitable);
            const auto request = smc::ExchangeRequestHeader::decode(header);
            // Checked before input is allocated from the peer's size.
            if (request.inputSize > smc::maximumExchangeBytes) {
                co_return; // no sensible caller sends that much; the framing cannot be trusted
            }
            std::vector<std::uint8_t> input(request.inputSize);
            co_await asio::async_read(socket, asio::buffer(input), asio::use_awaitable);
            // The device is given the peer's user ID with every request.
            const auto reply = device_.exchange(request.selector, input, *peer);
            if (reply.dropConnection) {
                co_return;
            }
            if (reply.delayNanoseconds > 0) {
                // Only this connection waits; the timer is awaited, so the other connections keep
                // being served.
                asio::steady_timer delay{context_, std::chrono::nanoseconds(reply.delayNanoseconds)};
                co_await delay.async_wait(asio::use_awaitable);
            }
            const auto replyHeader =
                smc::ExchangeReplyHeader{reply.returnCode, static_cast<std::uint32_t>(reply.output.size())}
                    .encoded();
            // Header and body go out in one gathered write.
            const std::array<asio::const_buffer, 2> buffers{asio::buffer(replyHeader),
                                                            asio::buffer(reply.output)};
            co_await asio::async_write(socket, buffers, asio::use_awaitable);
        }
    } catch (const std::system_error&) {
        // The peer went away or the socket failed: the connection ends, the device goes on.
    }
}

asio::awaitable<void> DeviceServer::serveLines(Socket socket, bool control) {
    const auto peer = peerUserID(socket.native_handle());
    // The control channel belongs to root, or to the device's owner when it runs unprivileged.
    if (!peer || (control && *peer != 0 && *peer != ::geteuid())) {
        co_return;
    }
    // Null until a "subscribe power" line; the connection's socket then moves into it, which is
    // why reading goes through subscriber->socket afterwards.
    std::shared_ptr<Subscriber> subscriber;
    try {
        std::string buffer;
        for (;;) {
            auto& reader = subscriber ? subscriber->socket : socket;
            const std::size_t length = co_await asio::async_read_until(
                reader, asio::dynamic_buffer(buffer, maximumRequestLineBytes), '\n', asio::use_awaitable);
            const std::string line = buffer.substr(0, length - 1);
            buffer.erase(0, length);
            if (subscriber) {
                continue; // acknowledgements of a subscriber need no answer
            }
            // Only the facts channel subscribes; on the control channel the same line is an
            // ordinary request.
            if (!control && line == "subscribe power") {
                subscriber = std::make_shared<Subscriber>(std::move(socket));
                // The acknowledgement is queued before the subscriber is registered and its writer
                // started, so it goes out before any event line.
                subscriber->queue.push_back(ChannelReply::success().encoded());
                subscribers_.push_back(subscriber);
                asio::co_spawn(context_, deliverEvents(subscriber), asio::detached);
                continue;
            }
            const std::string reply =
                (control ? performControl(device_, line) : performFacts(device_, line)).encoded();
            // Each reply is written before the next line is read, so replies come in the order of
            // the requests.
            co_await asio::async_write(socket, asio::buffer(reply), asio::use_awaitable);
        }
    } catch (const std::system_error&) {
        // Closed, or a line over the limit.
    }
    // Unregistering stops publish from queuing more; closing the socket and cancelling the timer
    // wake deliverEvents, which then sees the closed socket and ends, while its shared_ptr keeps
    // the subscriber alive until it does.
    if (subscriber) {
        subscribers_.remove(subscriber);
        std::error_code ignored;
        subscriber->socket.close(ignored);
        subscriber->wakeUp.cancel();
    }
}

asio::awaitable<void> DeviceServer::deliverEvents(std::shared_ptr<Subscriber> subscriber) {
    try {
        while (subscriber->socket.is_open()) {
            while (!subscriber->queue.empty()) {
                // A copy, popped only after its write completes, so a line published during the
                // write is queued behind it and none is lost.
                const std::string line = subscriber->queue.front();
                co_await asio::async_write(subscriber->socket, asio::buffer(line), asio::use_awaitable);
                subscriber->queue.pop_front();
            }
            // Set never to expire, so only a cancel from publish or from the reader's end wakes
            // it; the queue is drained before each wait, so an event queued while no wait was
            // pending is still sent.
            subscriber->wakeUp.expires_at(asio::steady_timer::time_point::max());
            std::error_code cancelled;
            co_await subscriber->wakeUp.async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
        }
    } catch (const std::system_error&) {
        // The subscriber went away; its reader removes it.
    }
}

// Called through the device's power-event handler; each registered subscriber gets the line queued
// and its writer woken.
void DeviceServer::publish(PowerEvent event, std::uint64_t sequence) {
    for (const auto& subscriber : subscribers_) {
        subscriber->queue.push_back(powerEventLine(event, sequence));
        subscriber->wakeUp.cancel();
    }
}

} // namespace orvella::virtualmac
