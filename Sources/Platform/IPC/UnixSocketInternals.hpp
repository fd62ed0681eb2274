// Inner parts of the Unix socket transport, shared by its connection, listener and factory.
//
// A connection (ConnectionCore) moves through four states, only forward:
//
//   idle --activate--> connecting --connected, peer admitted--> open --> closed
//     |                    |                                             ^
//     |                    +--connect failed, folder untrusted, peer ----+
//     |                       refused or check threw, invalidated        |
//     +--activate (accepted: its peer was checked by the listener)--> open
//
//   An accepted connection is held while its listener's delegate runs: an activate() from inside the
//   delegate only arms it, and it opens once the delegate has returned true (release()). A delegate that
//   throws or refuses ends it before a byte is read, even if it activated the connection first.
//   any state --invalidate / discard / the last client handle released--> closed
//
//   open --> closed when: invalidate() (connectionInvalid); the peer goes away, read or write fails, or
//   on a client, the listening process its requirement admitted exits (connectionInterrupted, and the
//   interruption handler runs); a protocol fault (a bad header, a body
//   above the cap, a reply to an unknown call, a malformed error body: connectionInvalid); a reply
//   handler throws (connectionInvalid, reported as handlerThrew); and, each reported to the fault sink
//   and ending as connectionInvalid: the bytes queued to the peer pass their cap (peerNotReading), a
//   message started is not finished within its deadline (messageDeadlineExceeded), nothing arrives and
//   no call is being answered for the idle deadline, when there is one (idleDeadlineExceeded), or bytes
//   arrive from a process other than the admitted one (foreignSender): on an accepted connection, the
//   one the listener admitted; on a client, the listening process its requirement admitted.
//
// Reading: the socket is non-blocking and read into the IpcFrameReader's window, which takes a small
// message (header and body) in one read and hands out every message a read completed; a read that came
// back short waits for the socket before the next. An accepted socket, and a client's once its requirement
// admitted the peer, has SO_PASSCRED and is read with recvmsg, so each read also names the process that
// wrote the bytes, and the kernel never joins bytes of two writers in one read. A client also asks the
// admitted process's pidfd after each such read: bytes read once it has exited are not taken, since its
// pid may name another process by then. While a message is incomplete a watchdog timer runs; it is idle
// otherwise. With an idle deadline a second watchdog wakes once per deadline and compares it with the last
// time bytes arrived or a reply was queued, so that traffic costs a clock read and no timer operation.
//
// Writing: a message with none queued before it is written at once, in the run of the strand that made it;
// what the socket does not take waits in outgoing_ for a writer coroutine, which waits for room.
//
// closed is final and reached once: close() fails every waiting call through its error handler, then
// runs the interruption handler (peer gone only) and last the invalidation handler; discard() clears
// both handlers first. Calls made while idle or connecting wait in pendingCalls_ and outgoing_ and are
// written once open; calls made when closed fail at once.
//
// Threads: every public member may be called from any thread. Each one posts its work to the
// connection's own strand, and all state except the peer credentials (peerMutex_) is touched only
// there: the connect, read and write coroutines, the handlers, the exported object's perform, the client's
// peer check and the fault sink all run on that strand, on whichever thread runs the io_context. A reply
// may be given from any thread; it is posted back to the strand (ReplyState), and a reply dropped
// unanswered sends noReply. The coroutines hold the core alive while they run.
//
// The listener (ListenerCore, in UnixSocketListener.cpp) accepts on a strand of its own; there it reads
// the peer's credentials, runs the cheap pre-check and counts the connection against its caps (in all
// and per user). The peer requirement (the identity check) runs on the listener's IdentityCheckPool,
// several at once, under the admission deadline; at most a bounded number of admissions are in progress,
// and while they are all taken the listener accepts nothing (peers wait in the kernel's queue). The
// verdict comes back to the strand, which runs the delegate and hands each admitted socket to a new
// accepted core with its own strand. At the deadline the strand refuses the peer and gives back its
// socket, slot and pidfd at once; a check still running is written off (its worker replaced) and counts
// against its user until it returns. Refused peers, by any check, the delegate, a connection limit, a check
// that threw or one past its deadline, are reported in bounded volume per kind, user and cause, those of the
// user the program favours apart (RefusalReportLimiter): the counts of closed windows on the strand, when a
// timer wakes or with the next refusal, and those of open windows when the listener is invalidated (as it is
// when released). From then on no refusal is reported or counted, and the timer is cancelled; the fault sink
// may invalidate or release the listener from inside such a report. activate() and invalidate() of the
// listener may be called from any thread.
#pragma once

#include <Platform/IPC/IpcConnection.hpp>
#include <Platform/IPC/IpcFault.hpp>
#include <Platform/IPC/IpcListener.hpp>
#include <Platform/IPC/IpcServiceName.hpp>
#include <Platform/IPC/RefusalReportLimiter.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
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

// Hands a fault to the sink, if there is one; never throws.
void reportFault(const IpcFaultSink& sink, IpcFaultKind kind, std::string description,
                 std::error_code error = {}) noexcept;
// What the exception being handled says; call only inside a catch block.
std::string describeCurrentException();

// All state of one connection; touched only on its strand, except the credentials.
class ConnectionCore : public std::enable_shared_from_this<ConnectionCore> {
public:
    static std::shared_ptr<ConnectionCore> makeClient(asio::io_context& context, IpcServiceName service,
                                                      IpcConnectionOptions options, IpcFaultSink faultSink);
    // slot is held until the connection closes: its listener counts its open connections by it.
    static std::shared_ptr<ConnectionCore> makeAccepted(asio::io_context& context, Socket socket,
                                                        PeerIdentity peer, IpcConnectionOptions options,
                                                        IpcFaultSink faultSink,
                                                        std::shared_ptr<void> slot = nullptr);

    ConnectionCore(asio::io_context& context, Socket socket, std::optional<IpcServiceName> service,
                   IpcConnectionOptions options, IpcFaultSink faultSink);

    void setPeerRequirement(IpcPeerCheck check);
    void setExportedObject(std::shared_ptr<IpcPerforming> object);
    void setInterruptionHandler(std::function<void()> handler);
    void setInvalidationHandler(std::function<void()> handler);
    void activate();
    void invalidate();
    // Closes a connection its listener's delegate refused: no handler runs.
    void discard();
    // The delegate accepted this held connection: it opens now if the delegate activated it.
    void release();
    // errorHandler is never null (it may hold an empty function).
    void call(IpcBytes request, IpcReplyHandler reply, std::shared_ptr<const IpcErrorHandler> errorHandler);
    void sendReply(std::uint64_t callID, std::optional<IpcBytes> data, std::optional<IpcError> error);
    std::optional<IpcPeerCredentials> peerCredentials() const;

private:
    enum class State { idle, connecting, open, closed };
    struct PendingCall {
        IpcReplyHandler reply;
        std::shared_ptr<const IpcErrorHandler> errorHandler;
    };
    struct OutgoingMessage {
        std::array<std::uint8_t, IpcMessageHeader::size> header;
        IpcBytes body;
        // Bytes of header and body already written.
        std::size_t sent = 0;

        bool isSent() const { return sent == header.size() + body.size(); }
    };

    asio::awaitable<void> connect();
    asio::awaitable<void> readMessages();
    asio::awaitable<void> writeMessages();
    asio::awaitable<void> watchMessageDeadline();
    asio::awaitable<void> watchIdleDeadline();
    // Who wrote the bytes of a read, when an admitted pid is known.
    enum class Sender { admitted, foreign, exited };
    // One non-blocking read into buffer: the byte count, 0 at the end of the stream, or -errno. Checks the
    // writer of the bytes when an admitted pid is known.
    ssize_t receive(std::span<std::uint8_t> buffer, Sender& sender);
    void open();
    void queueReply(std::uint64_t callID, std::optional<IpcBytes> data, std::optional<IpcError> error);
    void enqueue(std::uint64_t callID, IpcMessageKind kind, IpcBytes body);
    // One non-blocking write of what is left of the message: the byte count, or -errno.
    ssize_t send(OutgoingMessage& message);
    void deliver(const IpcMessageHeader& header, IpcBytes body);
    // Ends the connection once: fails waiting calls (one of them, when given, with its own code), then
    // runs the interruption handler (if the peer went away) and the invalidation handler.
    void close(IpcErrorCode callError, bool interrupted,
               std::optional<std::uint64_t> faultyCall = std::nullopt,
               IpcErrorCode faultyCallError = IpcErrorCode::connectionInvalid);
    // The same, failing the waiting calls with this error.
    void close(const IpcError& callError, bool interrupted, std::optional<std::uint64_t> faultyCall,
               IpcErrorCode faultyCallError);

    Strand strand_;
    Socket socket_;
    std::optional<IpcServiceName> service_;
    IpcConnectionOptions options_;
    const IpcFaultSink faultSink_;
    State state_ = State::idle;
    // Accepted connections start held (see release()); activateWhenReleased_ records an activate() meanwhile.
    bool held_ = false;
    bool activateWhenReleased_ = false;
    bool writing_ = false;
    std::uint64_t nextCallID_ = 0;
    std::map<std::uint64_t, PendingCall> pendingCalls_;
    std::deque<OutgoingMessage> outgoing_;
    std::size_t queuedBytes_ = 0;
    asio::steady_timer messageTimer_;
    std::optional<std::chrono::steady_clock::time_point> messageStartedAt_;
    bool watchingMessage_ = false;
    // With an idle deadline: when bytes last arrived or a reply was last queued, and the calls of the
    // peer not answered yet.
    asio::steady_timer idleTimer_;
    std::chrono::steady_clock::time_point lastActivity_{};
    std::size_t callsBeingAnswered_ = 0;
    // Every byte must come from this process: the one the listener admitted, or the listening process a
    // client's requirement admitted.
    std::optional<pid_t> admittedSender_;
    // On a client, a copy of that listening process's pidfd: bytes are taken only while the process runs,
    // and the connection ends when it exits.
    asio::posix::stream_descriptor admittedProcess_;
    std::shared_ptr<void> listenerSlot_;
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

// How a listener bounds its reports of refused peers, on which clock: tests shorten the window and move the
// clock by hand, and the listener's timer then only wakes it to look at that clock.
struct RefusalReporting {
    RefusalReportLimiter::Limits limits = {};
    std::function<RefusalReportLimiter::Clock::time_point()> now = [] {
        return RefusalReportLimiter::Clock::now();
    };
};

std::shared_ptr<IpcListener> makeUnixSocketListener(asio::io_context& context, const IpcServiceName& service,
                                                    IpcConnectionOptions options, IpcFaultSink faultSink,
                                                    RefusalReporting refusalReporting = {});

// Failures of accept that leave the pending connection queued, so that accepting again at once would
// only fail again.
bool isResourceShortage(const std::error_code& error);

// Socket folders are made with the scope's owner and mode, and trusted only when they still have them:
// a user's folder is open to nobody else, a privileged one is root's and writable by nobody else.
mode_t socketDirectoryMode(IpcServiceScope scope);
uid_t socketDirectoryOwner(IpcServiceScope scope);

} // namespace orvella::unix_socket
