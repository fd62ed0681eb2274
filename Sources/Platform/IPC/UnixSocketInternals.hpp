// Inner parts of the Unix socket transport, shared by its connection, listener and factory.
#pragma once

#include <Platform/IPC/IpcConnection.hpp>
#include <Platform/IPC/IpcListener.hpp>
#include <Platform/IPC/IpcServiceName.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/strand.hpp>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace orvella::unix_socket {

using Socket = asio::local::stream_protocol::socket;
using Strand = asio::strand<asio::io_context::executor_type>;

// The peer of a connected socket as the kernel recorded it, with a pidfd of it when one can be opened.
struct PeerIdentity {
    IpcPeerCredentials credentials;
    posix::FileDescriptor pidfd;
};
std::optional<PeerIdentity> readPeerIdentity(int socketFd);

// All state of one connection; touched only on its strand, except the credentials.
class ConnectionCore : public std::enable_shared_from_this<ConnectionCore> {
public:
    static std::shared_ptr<ConnectionCore> makeClient(asio::io_context& context, IpcServiceName service,
                                                      IpcConnectionOptions options);
    static std::shared_ptr<ConnectionCore> makeAccepted(asio::io_context& context, Socket socket,
                                                        PeerIdentity peer, IpcConnectionOptions options);

    ConnectionCore(asio::io_context& context, Socket socket, std::optional<IpcServiceName> service,
                   IpcConnectionOptions options);

    void setPeerRequirement(IpcPeerCheck check);
    void setExportedObject(std::shared_ptr<IpcPerforming> object);
    void setInterruptionHandler(std::function<void()> handler);
    void setInvalidationHandler(std::function<void()> handler);
    void activate();
    void invalidate();
    // Closes a connection its listener's delegate refused: no handler runs.
    void discard();
    void call(IpcBytes request, IpcReplyHandler reply, IpcErrorHandler errorHandler);
    void sendReply(std::uint64_t callID, std::optional<IpcBytes> data, std::optional<IpcError> error);
    std::optional<IpcPeerCredentials> peerCredentials() const;

private:
    enum class State { idle, connecting, open, closed };
    struct PendingCall {
        IpcReplyHandler reply;
        IpcErrorHandler errorHandler;
    };
    struct OutgoingMessage {
        std::array<std::uint8_t, IpcMessageHeader::size> header;
        IpcBytes body;
    };

    asio::awaitable<void> connect();
    asio::awaitable<void> readMessages();
    asio::awaitable<void> writeMessages();
    void open();
    void enqueue(std::uint64_t callID, IpcMessageKind kind, IpcBytes body);
    void deliver(const IpcMessageHeader& header, IpcBytes body);
    // Ends the connection once: fails waiting calls (one of them, when given, with its own code), then
    // runs the interruption handler (if the peer went away) and the invalidation handler.
    void close(IpcErrorCode callError, bool interrupted,
               std::optional<std::uint64_t> faultyCall = std::nullopt,
               IpcErrorCode faultyCallError = IpcErrorCode::connectionInvalid);

    Strand strand_;
    Socket socket_;
    std::optional<IpcServiceName> service_;
    IpcConnectionOptions options_;
    State state_ = State::idle;
    bool writing_ = false;
    std::uint64_t nextCallID_ = 0;
    std::map<std::uint64_t, PendingCall> pendingCalls_;
    std::deque<OutgoingMessage> outgoing_;
    IpcPeerCheck peerRequirement_;
    std::shared_ptr<IpcPerforming> exportedObject_;
    std::function<void()> interruptionHandler_;
    std::function<void()> invalidationHandler_;

    mutable std::mutex peerMutex_;
    std::optional<IpcPeerCredentials> peerCredentials_;
    posix::FileDescriptor pidfd_;
};

// The handle callers hold. A client handle invalidates its connection when the last copy goes; an
// accepted connection lives until it is invalidated or its peer leaves.
class UnixSocketConnection final : public IpcConnection {
public:
    UnixSocketConnection(std::shared_ptr<ConnectionCore> core, bool invalidateOnRelease);
    ~UnixSocketConnection() override;

    void setPeerRequirement(IpcPeerCheck check) override;
    void setExportedObject(std::shared_ptr<IpcPerforming> object) override;
    void setInterruptionHandler(std::function<void()> handler) override;
    void setInvalidationHandler(std::function<void()> handler) override;
    void activate() override;
    void resume() override;
    void invalidate() override;
    std::shared_ptr<IpcPerforming> remoteProxy(IpcErrorHandler errorHandler) override;
    std::optional<IpcPeerCredentials> peerCredentials() const override;

private:
    std::shared_ptr<ConnectionCore> core_;
    bool invalidateOnRelease_;
};

std::shared_ptr<IpcListener> makeUnixSocketListener(asio::io_context& context, const IpcServiceName& service,
                                                    IpcConnectionOptions options);

// Socket folders are made with the scope's owner and mode, and trusted only when they still have them:
// a user's folder is open to nobody else, a privileged one is root's and writable by nobody else.
mode_t socketDirectoryMode(IpcServiceScope scope);
uid_t socketDirectoryOwner(IpcServiceScope scope);

} // namespace orvella::unix_socket
