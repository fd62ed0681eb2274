// Serves a virtual Mac16,5 model (on the test's own clock) on its smc.sock and facts.sock in a folder, on
// one thread, so readers and writers of the device can be tested in-process without waiting on real time.
#pragma once

#include <Platform/Posix/UnixSocketPath.hpp>
#include <VirtualMac/DeviceChannels.hpp>
#include <VirtualMac/VirtualMacDevice.hpp>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvella::test {

// All accepts and reads happen on the one thread running run(). The power handler sends from
// whichever thread calls the device's sleep or wake. subscribers_ and acknowledgements_ are shared
// between these threads and are guarded by lock_.
class VirtualMacServer {
public:
    // Controller calls count as made by `peerUserID`, by default this process's own user: a test that
    // writes the fans without being root stands in for root with 0.
    VirtualMacServer(virtualmac::VirtualMacDevice& device, std::filesystem::path folder,
                     std::uint32_t peerUserID = ::geteuid())
        : device_(device), folder_(std::move(folder)), peerUserID_(peerUserID) {
        // poll in run() waits with no timeout, and a byte on this pipe is what lets the destructor
        // interrupt it.
        if (::pipe2(wake_, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        // Both sockets listen before the constructor returns, so a test can connect at once.
        smcListener_ = listenOn(folder_ / "smc.sock");
        factsListener_ = listenOn(folder_ / "facts.sock");
        // MSG_NOSIGNAL keeps a peer that has gone away from raising SIGPIPE in the emitting
        // thread.
        device_.setPowerEventHandler([this](virtualmac::PowerEvent event, std::uint64_t sequence) {
            const auto line = virtualmac::powerEventLine(event, sequence);
            std::lock_guard guard(lock_);
            for (const int fd : subscribers_) {
                ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
            }
        });
        // The thread starts last, once every member it touches is ready.
        thread_ = std::thread([this] { run(); });
    }
    VirtualMacServer(const VirtualMacServer&) = delete;
    VirtualMacServer& operator=(const VirtualMacServer&) = delete;
    // Stop is signalled and the thread joined before the handler is cleared and descriptors are
    // closed. After that, no send can reach a closed or reused descriptor.
    ~VirtualMacServer() {
        stopping_ = true;
        const char byte = 0;
        [[maybe_unused]] const auto ignored = ::write(wake_[1], &byte, 1);
        thread_.join();
        device_.setPowerEventHandler({});
        for (auto& connection : connections_) {
            ::close(connection.fd);
        }
        ::close(smcListener_);
        ::close(factsListener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
        // Errors are captured rather than thrown from the destructor. Removing the files lets a
        // later server bind the same paths.
        std::error_code error;
        std::filesystem::remove(folder_ / "smc.sock", error);
        std::filesystem::remove(folder_ / "facts.sock", error);
    }

    // Acknowledgements the power subscribers sent, as lines.
    std::vector<std::string> acknowledgements() const {
        std::lock_guard guard(lock_);
        return acknowledgements_;
    }
    std::size_t subscriberCount() const {
        std::lock_guard guard(lock_);
        return subscribers_.size();
    }
    // Connections accepted on smc.sock so far.
    std::size_t controllerConnections() const { return controllerConnections_; }

private:
    struct Connection {
        int fd;
        bool smc;
        std::string input;
    };

    static int listenOn(const std::filesystem::path& path) {
        // Cut short, the path would name another file.
        if (const auto tooLong = posix::socketPathTooLong(path)) {
            throw std::runtime_error("cannot listen: " + *tooLong);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and at most size - 1 bytes are copied, so sun_path always stays
        // terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 64) != 0) {
            throw std::runtime_error("cannot listen on " + path.string());
        }
        return fd;
    }

    // The poll list is rebuilt on each pass: slot 0 is the wake pipe, 1 is smc.sock, 2 is
    // facts.sock, then one slot per connection in connections_ order. That is why index - 3 maps a
    // slot back to its connection.
    void run() {
        while (!stopping_) {
            std::vector<pollfd> waits{
                {wake_[0], POLLIN, 0}, {smcListener_, POLLIN, 0}, {factsListener_, POLLIN, 0}};
            for (const auto& connection : connections_) {
                waits.push_back({connection.fd, POLLIN, 0});
            }
            // A failed poll, such as one interrupted by a signal, just goes round the loop again.
            if (::poll(waits.data(), waits.size(), -1) < 0) {
                continue;
            }
            for (int listener = 1; listener <= 2; ++listener) {
                if (waits[listener].revents & POLLIN) {
                    const int fd = ::accept4(waits[listener].fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (fd >= 0) {
                        // New connections are appended after waits was built, so they get no slot
                        // this pass and do not shift the indexes below. They are polled from the
                        // next pass.
                        connections_.push_back({fd, listener == 1, {}});
                        controllerConnections_ += listener == 1 ? 1 : 0;
                    }
                }
            }
            std::vector<int> closed;
            for (std::size_t index = 3; index < waits.size(); ++index) {
                // On a hang-up or error, serve's recv returns 0 or less, which ends the
                // connection.
                if (waits[index].revents & (POLLIN | POLLHUP | POLLERR)) {
                    auto& connection = connections_[index - 3];
                    if (!serve(connection)) {
                        closed.push_back(connection.fd);
                    }
                }
            }
            // Closing waits until every ready connection has been served, because erasing inside
            // that loop would shift the slot indexes. The subscriber entry is dropped under the
            // lock before close, so the power handler never sends to a freed number.
            for (const int fd : closed) {
                {
                    std::lock_guard guard(lock_);
                    subscribers_.erase(fd);
                }
                ::close(fd);
                std::erase_if(connections_,
                              [fd](const Connection& connection) { return connection.fd == fd; });
            }
        }
    }

    static void sendAll(int fd, const void* data, std::size_t size) { ::send(fd, data, size, MSG_NOSIGNAL); }

    // False when the connection is over.
    bool serve(Connection& connection) {
        char buffer[4096];
        const auto got = ::recv(connection.fd, buffer, sizeof buffer, 0);
        // Zero means the peer closed and negative means an error; both end the connection.
        if (got <= 0) {
            return false;
        }
        connection.input.append(buffer, static_cast<std::size_t>(got));
        return connection.smc ? serveExchanges(connection) : serveLines(connection);
    }

    bool serveExchanges(Connection& connection) {
        // A frame is a fixed header followed by inputSize bytes. Every complete frame in the
        // buffer is served in turn, and a partial one is left for the next read.
        while (connection.input.size() >= smc::exchangeHeaderSize) {
            std::array<std::uint8_t, smc::exchangeHeaderSize> headerBytes{};
            std::memcpy(headerBytes.data(), connection.input.data(), headerBytes.size());
            const auto header = smc::ExchangeRequestHeader::decode(headerBytes);
            // An oversized declared body ends the connection rather than being buffered.
            if (header.inputSize > smc::maximumExchangeBytes) {
                return false;
            }
            if (connection.input.size() < smc::exchangeHeaderSize + header.inputSize) {
                return true;
            }
            const auto* input =
                reinterpret_cast<const std::uint8_t*>(connection.input.data()) + smc::exchangeHeaderSize;
            const auto reply = device_.exchange(header.selector, {input, header.inputSize}, peerUserID_);
            connection.input.erase(0, smc::exchangeHeaderSize + header.inputSize);
            // The connection closes without a reply, and any frames still buffered are discarded
            // with it.
            if (reply.dropConnection) {
                return false;
            }
            const auto replyHeader =
                smc::ExchangeReplyHeader{.returnCode = reply.returnCode,
                                         .outputSize = static_cast<std::uint32_t>(reply.output.size())}
                    .encoded();
            // Header and body go out together in a single send.
            std::string frame(reinterpret_cast<const char*>(replyHeader.data()), replyHeader.size());
            frame.append(reinterpret_cast<const char*>(reply.output.data()), reply.output.size());
            sendAll(connection.fd, frame.data(), frame.size());
        }
        return true;
    }

    // Each complete line is handled as it arrives. Once a connection has subscribed, every later
    // line is taken as an acknowledgement, never as a facts request.
    bool serveLines(Connection& connection) {
        std::size_t end = 0;
        while ((end = connection.input.find('\n')) != std::string::npos) {
            const auto line = connection.input.substr(0, end);
            connection.input.erase(0, end + 1);
            std::lock_guard guard(lock_);
            if (subscribers_.count(connection.fd)) {
                acknowledgements_.push_back(line);
            } else if (line == "subscribe power") {
                subscribers_.insert(connection.fd);
                sendAll(connection.fd, "ok 0\n", 5);
            } else {
                const auto reply = virtualmac::performFacts(device_, line).encoded();
                sendAll(connection.fd, reply.data(), reply.size());
            }
        }
        // A leftover partial line longer than the limit ends the connection.
        return connection.input.size() <= virtualmac::maximumRequestLineBytes;
    }

    virtualmac::VirtualMacDevice& device_;
    std::filesystem::path folder_;
    std::uint32_t peerUserID_;
    int wake_[2]{-1, -1};
    int smcListener_ = -1;
    int factsListener_ = -1;
    std::atomic<bool> stopping_{false};
    // Atomic, because the test thread reads it while the server thread counts.
    std::atomic<std::size_t> controllerConnections_{0};
    std::vector<Connection> connections_; // the server thread's own
    mutable std::mutex lock_;
    std::set<int> subscribers_;
    std::vector<std::string> acknowledgements_;
    std::thread thread_;
};

} // namespace orvella::test
