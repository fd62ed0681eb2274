// One end of a Unix stream socket link: framing, calls in flight, replies and the connection's end.
#include <Platform/IPC/IpcFrameReader.hpp>
#include <Platform/IPC/UnixSocketInternals.hpp>
#include <Platform/Posix/PrivateFolder.hpp>
#include <Platform/Posix/UnixSocketPath.hpp>
#include <algorithm>
#include <array>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <variant>

// This C library's headers predate the option (Linux 6.5); the number is the kernel's.
#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace orvella::unix_socket {

std::optional<PeerIdentity> readPeerIdentity(int socketFd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return std::nullopt;
    }
    PeerIdentity peer;
    peer.credentials = IpcPeerCredentials{credentials.pid, credentials.uid, credentials.gid, -1};
    // The kernel hands out a pidfd of the very process it recorded, which no later holder of its pid can
    // stand in for. A kernel without that option only has the pid, opened as soon as it is read; when the
    // option exists but gives none (the process is gone), the pid is not opened either.
    int pidfd = -1;
    socklen_t pidfdLength = sizeof pidfd;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &pidfdLength) == 0) {
        peer.pidfd = posix::FileDescriptor{pidfd};
    } else if (errno == ENOPROTOOPT && credentials.pid > 0) {
        peer.pidfd = posix::FileDescriptor{static_cast<int>(::syscall(SYS_pidfd_open, credentials.pid, 0))};
    }
    peer.credentials.pidfd = peer.pidfd.get();
    return peer;
}

void reportFault(const IpcFaultSink& sink, IpcFaultKind kind, std::string description,
                 std::error_code error) noexcept {
    if (!sink) {
        return;
    }
    try {
        sink(IpcFault{kind, error, std::move(description)});
    } catch (...) {
        // A sink that fails has nowhere to report to either.
    }
}

std::string describeCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an exception of an unknown type";
    }
}

mode_t socketDirectoryMode(IpcServiceScope scope) {
    return scope == IpcServiceScope::privileged ? 0755 : 0700;
}

uid_t socketDirectoryOwner(IpcServiceScope scope) {
    return scope == IpcServiceScope::privileged ? 0 : ::geteuid();
}

namespace {

// Whether the process a pidfd refers to has exited: its pidfd is then ready to read. A pidfd that cannot
// be asked counts as exited.
bool hasExited(int pidfd) {
    pollfd entry{pidfd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
}

// The reply of one incoming call: only the first answer is sent; dropping it unanswered sends noReply.
class ReplyState {
public:
    ReplyState(std::weak_ptr<ConnectionCore> core, std::uint64_t callID)
        : core_(std::move(core)), callID_(callID) {}
    ReplyState(const ReplyState&) = delete;
    ReplyState& operator=(const ReplyState&) = delete;
    ~ReplyState() {
        if (!answered_.exchange(true)) {
            if (auto core = core_.lock()) {
                core->sendReply(callID_, std::nullopt, makeIpcError(IpcErrorCode::noReply));
            }
        }
    }

    void answer(std::optional<IpcBytes> data, std::optional<IpcError> error) {
        if (answered_.exchange(true)) {
            return;
        }
        if (auto core = core_.lock()) {
            core->sendReply(callID_, std::move(data), std::move(error));
        }
    }

private:
    std::weak_ptr<ConnectionCore> core_;
    std::uint64_t callID_;
    std::atomic<bool> answered_{false};
};

class RemoteProxy final : public IpcPerforming, public std::enable_shared_from_this<RemoteProxy> {
public:
    RemoteProxy(std::shared_ptr<ConnectionCore> core, IpcErrorHandler errorHandler)
        : core_(std::move(core)), errorHandler_(std::move(errorHandler)) {}

    void perform(IpcBytes request, IpcReplyHandler reply) override {
        // Each call shares the proxy's error handler instead of copying it.
        core_->call(std::move(request), std::move(reply),
                    std::shared_ptr<const IpcErrorHandler>(shared_from_this(), &errorHandler_));
    }

private:
    std::shared_ptr<ConnectionCore> core_;
    const IpcErrorHandler errorHandler_;
};

} // namespace

std::shared_ptr<ConnectionCore> ConnectionCore::makeClient(asio::io_context& context, IpcServiceName service,
                                                           IpcConnectionOptions options,
                                                           IpcFaultSink faultSink) {
    return std::make_shared<ConnectionCore>(context, Socket{context}, std::move(service), options,
                                            std::move(faultSink));
}

std::shared_ptr<ConnectionCore> ConnectionCore::makeAccepted(asio::io_context& context, Socket socket,
                                                             PeerIdentity peer, IpcConnectionOptions options,
                                                             IpcFaultSink faultSink,
                                                             std::shared_ptr<void> slot) {
    auto core = std::make_shared<ConnectionCore>(context, std::move(socket), std::nullopt, options,
                                                 std::move(faultSink));
    // The admitted process must stay the only writer: a socket it hands to another process (which then
    // need not pass any check) stops working. Without a pid to compare, no writer can be told apart.
    const int passCredentials = 1;
    if (peer.credentials.processIdentifier > 0 &&
        ::setsockopt(core->socket_.native_handle(), SOL_SOCKET, SO_PASSCRED, &passCredentials,
                     sizeof passCredentials) == 0) {
        core->admittedSender_ = peer.credentials.processIdentifier;
    }
    core->peerCredentials_ = peer.credentials;
    core->pidfd_ = std::move(peer.pidfd);
    core->held_ = true;
    core->listenerSlot_ = std::move(slot);
    return core;
}

ConnectionCore::ConnectionCore(asio::io_context& context, Socket socket,
                               std::optional<IpcServiceName> service, IpcConnectionOptions options,
                               IpcFaultSink faultSink)
    : strand_(asio::make_strand(context)), socket_(std::move(socket)), service_(std::move(service)),
      options_(options), faultSink_(std::move(faultSink)), messageTimer_(strand_), idleTimer_(strand_),
      admittedProcess_(strand_) {}

void ConnectionCore::setPeerRequirement(IpcPeerCheck check) {
    asio::post(strand_, [self = shared_from_this(), check = std::move(check)]() mutable {
        self->peerRequirement_ = std::move(check);
    });
}

void ConnectionCore::setExportedObject(std::shared_ptr<IpcPerforming> object) {
    asio::post(strand_, [self = shared_from_this(), object = std::move(object)]() mutable {
        if (self->state_ != State::closed) {
            self->exportedObject_ = std::move(object);
        }
    });
}

void ConnectionCore::setInterruptionHandler(std::function<void()> handler) {
    asio::post(strand_, [self = shared_from_this(), handler = std::move(handler)]() mutable {
        if (self->state_ != State::closed) {
            self->interruptionHandler_ = std::move(handler);
        }
    });
}

void ConnectionCore::setInvalidationHandler(std::function<void()> handler) {
    asio::post(strand_, [self = shared_from_this(), handler = std::move(handler)]() mutable {
        if (self->state_ != State::closed) {
            self->invalidationHandler_ = std::move(handler);
        }
    });
}

void ConnectionCore::activate() {
    asio::post(strand_, [self = shared_from_this()] {
        if (self->state_ != State::idle) {
            return;
        }
        if (self->held_) {
            self->activateWhenReleased_ = true;
            return;
        }
        if (self->service_) {
            self->state_ = State::connecting;
            asio::co_spawn(self->strand_, self->connect(), asio::detached);
        } else {
            self->open();
        }
    });
}

void ConnectionCore::invalidate() {
    asio::post(strand_, [self = shared_from_this()] { self->close(IpcErrorCode::connectionInvalid, false); });
}

void ConnectionCore::discard() {
    asio::post(strand_, [self = shared_from_this()] {
        self->interruptionHandler_ = nullptr;
        self->invalidationHandler_ = nullptr;
        self->close(IpcErrorCode::connectionInvalid, false);
    });
}

void ConnectionCore::release() {
    asio::post(strand_, [self = shared_from_this()] {
        self->held_ = false;
        if (self->state_ == State::idle && std::exchange(self->activateWhenReleased_, false)) {
            self->open();
        }
    });
}

void ConnectionCore::call(IpcBytes request, IpcReplyHandler reply,
                          std::shared_ptr<const IpcErrorHandler> errorHandler) {
    // Run at once when this thread can enter the strand (it runs the io_context and the strand is free), so
    // that a call made from a handler is written without a turn of the scheduler in between.
    asio::dispatch(strand_, [self = shared_from_this(), request = std::move(request),
                             reply = std::move(reply), errorHandler = std::move(errorHandler)]() mutable {
        if (self->state_ == State::closed) {
            if (*errorHandler) {
                (*errorHandler)(makeIpcError(IpcErrorCode::connectionInvalid));
            }
            return;
        }
        if (request.size() > IpcMessageHeader::maximumBodyLength) {
            if (*errorHandler) {
                (*errorHandler)(makeIpcError(IpcErrorCode::messageTooLarge));
            }
            return;
        }
        const auto callID = ++self->nextCallID_;
        self->pendingCalls_.emplace(callID, PendingCall{std::move(reply), std::move(errorHandler)});
        self->enqueue(callID, IpcMessageKind::call, std::move(request));
    });
}

void ConnectionCore::sendReply(std::uint64_t callID, std::optional<IpcBytes> data,
                               std::optional<IpcError> error) {
    // A reply given during perform (the usual case) is queued at once, so that the cap on queued bytes
    // sees it before the next call is read; one from another thread travels to the strand first.
    if (strand_.running_in_this_thread()) {
        queueReply(callID, std::move(data), std::move(error));
        return;
    }
    asio::post(strand_, [self = shared_from_this(), callID, data = std::move(data),
                         error = std::move(error)]() mutable {
        self->queueReply(callID, std::move(data), std::move(error));
    });
}

void ConnectionCore::queueReply(std::uint64_t callID, std::optional<IpcBytes> data,
                                std::optional<IpcError> error) {
    if (state_ != State::open) {
        return; // the caller is gone; its side has failed the call already
    }
    if (options_.idleDeadline.count() > 0) {
        --callsBeingAnswered_;
        lastActivity_ = std::chrono::steady_clock::now();
    }
    if (!error && data && data->size() > IpcMessageHeader::maximumBodyLength) {
        error = makeIpcError(IpcErrorCode::messageTooLarge);
    }
    // The wire has no "both": an error wins, as it does for the receiving side.
    if (error) {
        enqueue(callID, IpcMessageKind::error, encodeIpcErrorBody(*error));
    } else {
        enqueue(callID, IpcMessageKind::reply, data ? std::move(*data) : IpcBytes{});
    }
}

std::optional<IpcPeerCredentials> ConnectionCore::peerCredentials() const {
    std::lock_guard lock{peerMutex_};
    return peerCredentials_;
}

asio::awaitable<void> ConnectionCore::connect() {
    auto self = shared_from_this();
    const auto path = service_->socketPath().string();
    // Cut short, the path would name another socket: the caller learns which path did not fit.
    if (const auto tooLong = posix::socketPathTooLong(path)) {
        auto error = makeIpcError(IpcErrorCode::serviceUnavailable);
        error.description += ": " + *tooLong;
        close(error, false, std::nullopt, IpcErrorCode::connectionInvalid);
        co_return;
    }
    const auto directory = service_->socketDirectory();
    // Toward a privileged service the folder is the proof: only root can have put the socket there.
    if (service_->scope() == IpcServiceScope::privileged &&
        !posix::folderIsTrusted(directory, socketDirectoryMode(IpcServiceScope::privileged),
                                socketDirectoryOwner(IpcServiceScope::privileged))) {
        close(IpcErrorCode::serviceUnavailable, false);
        co_return;
    }
    try {
        co_await socket_.async_connect(asio::local::stream_protocol::endpoint{path}, asio::use_awaitable);
    } catch (const std::system_error&) {
        close(IpcErrorCode::serviceUnavailable, false);
        co_return;
    }
    if (state_ != State::connecting) {
        co_return; // invalidated while connecting
    }
    auto peer = readPeerIdentity(socket_.native_handle());
    if (!peer) {
        close(IpcErrorCode::serviceUnavailable, false);
        co_return;
    }
    {
        std::lock_guard lock{peerMutex_};
        peerCredentials_ = peer->credentials;
        pidfd_ = std::move(peer->pidfd);
    }
    const bool checked = static_cast<bool>(peerRequirement_);
    // The check, and every byte taken after it, concern the process its pidfd refers to: without one, the
    // check would judge whatever process has the pid by then.
    if (checked && (peer->credentials.processIdentifier <= 0 || !pidfd_.valid())) {
        close(IpcErrorCode::peerRefused, false);
        co_return;
    }
    bool admitted = !checked;
    if (!admitted) {
        try {
            admitted = peerRequirement_(peer->credentials) == IpcAdmission::admit;
        } catch (...) {
            admitted = false; // a check that cannot decide refuses
            reportFault(faultSink_, IpcFaultKind::peerCheckThrew, describeCurrentException());
        }
    }
    if (!admitted) {
        close(IpcErrorCode::peerRefused, false);
        co_return;
    }
    // The credentials name whoever called listen() last, but any process that holds a copy of the
    // listening socket may accept this connection: only bytes the checked process wrote are taken. A
    // sound service writes nothing before it is asked, so that bytes written before this are foreign too.
    // Its pid outlives it, and may then name another process: bytes are taken only while it runs, and
    // the connection ends when it exits (its pidfd then reads as ready).
    if (checked) {
        const int passCredentials = 1;
        posix::FileDescriptor watched{::fcntl(pidfd_.get(), F_DUPFD_CLOEXEC, 0)};
        std::error_code error;
        if (watched.valid() && ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_PASSCRED,
                                            &passCredentials, sizeof passCredentials) == 0) {
            admittedProcess_.assign(watched.get(), error);
        }
        if (!admittedProcess_.is_open() || error) {
            close(IpcErrorCode::serviceUnavailable, false); // a writer that cannot be checked is not trusted
            co_return;
        }
        watched.release();
        admittedSender_ = peer->credentials.processIdentifier;
    }
    open();
}

void ConnectionCore::open() {
    state_ = State::open;
    std::error_code error;
    socket_.native_non_blocking(true, error);
    if (error) {
        close(IpcErrorCode::connectionInterrupted, true);
        return;
    }
    if (admittedProcess_.is_open()) {
        admittedProcess_.async_wait(asio::posix::stream_descriptor::wait_read,
                                    [self = shared_from_this()](const std::error_code& waitError) {
                                        if (!waitError && self->state_ == State::open) {
                                            self->close(IpcErrorCode::connectionInterrupted, true);
                                        }
                                    });
        // Asked once more with the wait armed, so that no exit goes unheard whatever the reactor does: the
        // descriptor is watched edge-triggered, and an exit whose one readiness an io thread took before
        // the wait existed reaches the wait only if the reactor looks again as the wait starts (Asio's
        // epoll reactor does, re-arming the descriptor). An exit after this wakes the wait.
        if (hasExited(admittedProcess_.native_handle())) {
            close(IpcErrorCode::connectionInterrupted, true);
            return;
        }
    }
    asio::co_spawn(strand_, readMessages(), asio::detached);
    if (options_.idleDeadline.count() > 0) {
        lastActivity_ = std::chrono::steady_clock::now();
        asio::co_spawn(strand_, watchIdleDeadline(), asio::detached);
    }
    if (!outgoing_.empty() && !writing_) {
        writing_ = true;
        asio::co_spawn(strand_, writeMessages(), asio::detached);
    }
}

void ConnectionCore::enqueue(std::uint64_t callID, IpcMessageKind kind, IpcBytes body) {
    const std::size_t size = IpcMessageHeader::size + body.size();
    if (!outgoing_.empty() && queuedBytes_ + size > options_.maximumQueuedOutboundBytes) {
        reportFault(faultSink_, IpcFaultKind::peerNotReading,
                    std::to_string(queuedBytes_) + " bytes wait for a peer that does not read");
        close(IpcErrorCode::connectionInvalid, false);
        return;
    }
    const IpcMessageHeader header{static_cast<std::uint32_t>(body.size()), callID, kind};
    OutgoingMessage message{header.encoded(), std::move(body)};
    // With nothing waiting before it, a message goes out at once, as far as the socket takes it. The rest
    // of it, and a failure, are the writer's: it waits for room, and it ends the connection on its own
    // turn of the strand, never inside the reply that queued the message.
    if (state_ == State::open && outgoing_.empty() && send(message) >= 0 && message.isSent()) {
        return;
    }
    outgoing_.push_back(std::move(message));
    queuedBytes_ += size;
    if (state_ == State::open && !writing_) {
        writing_ = true;
        asio::co_spawn(strand_, writeMessages(), asio::detached);
    }
}

ssize_t ConnectionCore::send(OutgoingMessage& message) {
    std::array<iovec, 2> parts{};
    std::size_t count = 0;
    const std::size_t headerSize = message.header.size();
    if (message.sent < headerSize) {
        parts[count++] = iovec{message.header.data() + message.sent, headerSize - message.sent};
    }
    const std::size_t bodySent = message.sent > headerSize ? message.sent - headerSize : 0;
    if (bodySent < message.body.size()) {
        parts[count++] = iovec{message.body.data() + bodySent, message.body.size() - bodySent};
    }
    msghdr vector{};
    vector.msg_iov = parts.data();
    vector.msg_iovlen = count;
    const ssize_t written = ::sendmsg(socket_.native_handle(), &vector, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written < 0) {
        return -errno;
    }
    message.sent += static_cast<std::size_t>(written);
    return written;
}

asio::awaitable<void> ConnectionCore::writeMessages() {
    auto self = shared_from_this();
    while (state_ == State::open && !outgoing_.empty()) {
        auto& message = outgoing_.front();
        const ssize_t written = send(message);
        if (written == -EAGAIN || written == -EWOULDBLOCK || written == -EINTR) {
            std::error_code error;
            co_await socket_.async_wait(Socket::wait_write, asio::redirect_error(asio::use_awaitable, error));
            if (error && state_ == State::open) {
                break;
            }
            continue;
        }
        if (written < 0) {
            break;
        }
        if (message.isSent()) {
            queuedBytes_ -= message.header.size() + message.body.size();
            outgoing_.pop_front();
        }
    }
    writing_ = false;
    if (state_ == State::open && !outgoing_.empty()) {
        close(IpcErrorCode::connectionInterrupted, true);
    }
}

ssize_t ConnectionCore::receive(std::span<std::uint8_t> buffer, Sender& sender) {
    iovec vector{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    // Room for the writer's credentials only: descriptors a peer sends along are closed by the kernel.
    alignas(cmsghdr) std::array<std::uint8_t, CMSG_SPACE(sizeof(ucred))> control{};
    if (admittedSender_) {
        message.msg_control = control.data();
        message.msg_controllen = control.size();
    }
    const ssize_t received = ::recvmsg(socket_.native_handle(), &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (received < 0) {
        return -errno;
    }
    if (received > 0 && admittedSender_) {
        const cmsghdr* header = CMSG_FIRSTHDR(&message);
        ucred writer{};
        const bool named = header != nullptr && header->cmsg_level == SOL_SOCKET &&
                           header->cmsg_type == SCM_CREDENTIALS &&
                           header->cmsg_len == CMSG_LEN(sizeof writer);
        if (named) {
            std::memcpy(&writer, CMSG_DATA(header), sizeof writer);
        }
        if (!named || writer.pid != *admittedSender_) {
            sender = Sender::foreign;
        } else if (admittedProcess_.is_open() && hasExited(admittedProcess_.native_handle())) {
            // Whoever wrote under the admitted pid after that process exited did so before this read:
            // asked now, the pidfd already tells the exit.
            sender = Sender::exited;
        }
    }
    return received;
}

asio::awaitable<void> ConnectionCore::readMessages() {
    auto self = shared_from_this();
    IpcFrameReader reader{options_.maximumInboundBodyBytes};
    // A read that filled less than its buffer found the socket empty: the next one waits first, instead
    // of asking again only to hear that nothing is there. The wait itself looks at the socket anew, so
    // bytes a short read left behind (the kernel ends a read where another writer's bytes start) are
    // still seen at once.
    bool drained = false;
    try {
        for (;;) {
            if (drained && admittedSender_) {
                co_await socket_.async_wait(Socket::wait_read, asio::use_awaitable);
                if (state_ != State::open) {
                    co_return;
                }
            }
            // A long body takes in one read all that is waiting, as a buffer of its full length would.
            int waiting = 0;
            if (reader.roomWanted() > IpcFrameReader::firstBodyPiece &&
                ::ioctl(socket_.native_handle(), FIONREAD, &waiting) != 0) {
                waiting = 0;
            }
            const auto buffer = reader.nextBuffer(static_cast<std::size_t>(std::max(waiting, 0)));
            Sender sender = Sender::admitted;
            ssize_t received = 0;
            if (admittedSender_) {
                received = receive(buffer, sender);
            } else if (drained) {
                // Without writers to check, Asio reads: it tries the socket once and, finding it empty,
                // waits on the registration it has. A read of our own and then a bare wait would cost one
                // system call more, since a bare wait registers the socket anew.
                std::error_code error;
                received = static_cast<ssize_t>(
                    co_await socket_.async_receive(asio::buffer(buffer.data(), buffer.size()),
                                                   asio::redirect_error(asio::use_awaitable, error)));
                if (state_ != State::open) {
                    co_return;
                }
                if (error) {
                    received = error == asio::error::eof ? 0 : -1;
                }
            } else {
                received = ::recv(socket_.native_handle(), buffer.data(), buffer.size(), MSG_DONTWAIT);
                received = received < 0 ? -errno : received;
            }
            if (received == -EAGAIN || received == -EWOULDBLOCK || received == -EINTR) {
                drained = received != -EINTR;
                continue;
            }
            if (received <= 0) {
                close(IpcErrorCode::connectionInterrupted, true);
                co_return;
            }
            if (sender == Sender::foreign) {
                reportFault(faultSink_, IpcFaultKind::foreignSender,
                            "bytes from a process other than the admitted one");
                close(IpcErrorCode::connectionInvalid, false);
                co_return;
            }
            if (sender == Sender::exited) {
                close(IpcErrorCode::connectionInterrupted, true);
                co_return;
            }
            drained = static_cast<std::size_t>(received) < buffer.size();
            if (options_.idleDeadline.count() > 0) {
                lastActivity_ = std::chrono::steady_clock::now();
            }
            const bool wasMidMessage = reader.isMidMessage();
            reader.commit(static_cast<std::size_t>(received));
            bool delivered = false;
            for (;;) {
                auto step = reader.next();
                if (auto* message = std::get_if<IpcFrameReader::Message>(&step)) {
                    delivered = true;
                    deliver(message->header, std::move(message->body));
                    if (state_ != State::open) {
                        co_return;
                    }
                    continue;
                }
                if (std::holds_alternative<IpcFrameReader::MalformedHeader>(step)) {
                    close(IpcErrorCode::connectionInvalid, false);
                    co_return;
                }
                if (const auto* tooLarge = std::get_if<IpcFrameReader::BodyTooLarge>(&step)) {
                    close(IpcErrorCode::connectionInvalid, false, tooLarge->callID,
                          IpcErrorCode::messageTooLarge);
                    co_return;
                }
                break;
            }
            if (!reader.isMidMessage()) {
                messageStartedAt_.reset();
            } else if (delivered || !wasMidMessage) {
                // A message began in this read and is not complete: its deadline runs from now.
                messageStartedAt_ = std::chrono::steady_clock::now();
                if (!std::exchange(watchingMessage_, true)) {
                    asio::co_spawn(strand_, watchMessageDeadline(), asio::detached);
                }
            }
        }
    } catch (const std::system_error&) {
        close(IpcErrorCode::connectionInterrupted, true);
    } catch (...) {
        // A handler that threw or a body that could not be allocated: without a reader no call would
        // ever be answered, so the connection ends and every waiting call fails.
        reportFault(faultSink_, IpcFaultKind::handlerThrew, describeCurrentException());
        close(IpcErrorCode::connectionInvalid, false);
    }
}

// Wakes at the deadline of the message in progress; a message that ended meanwhile lets the next one,
// if any, set the next deadline, and an idle connection has no wake-ups at all.
asio::awaitable<void> ConnectionCore::watchMessageDeadline() {
    auto self = shared_from_this();
    while (state_ == State::open && messageStartedAt_) {
        const auto deadline = *messageStartedAt_ + options_.messageDeadline;
        if (std::chrono::steady_clock::now() >= deadline) {
            reportFault(faultSink_, IpcFaultKind::messageDeadlineExceeded,
                        "a message started " + std::to_string(options_.messageDeadline.count()) +
                            " ms ago is not finished");
            close(IpcErrorCode::connectionInvalid, false);
            break;
        }
        messageTimer_.expires_at(deadline);
        std::error_code ignored;
        co_await messageTimer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    watchingMessage_ = false;
}

// Wakes once per deadline at most: traffic in between only moves lastActivity_. A peer waiting for the
// answer to a call is not idle, however long the answer takes.
asio::awaitable<void> ConnectionCore::watchIdleDeadline() {
    auto self = shared_from_this();
    while (state_ == State::open) {
        const auto now = std::chrono::steady_clock::now();
        auto deadline = lastActivity_ + options_.idleDeadline;
        if (now >= deadline) {
            if (callsBeingAnswered_ == 0) {
                reportFault(faultSink_, IpcFaultKind::idleDeadlineExceeded,
                            "nothing happened for " + std::to_string(options_.idleDeadline.count()) + " ms");
                close(IpcErrorCode::connectionInvalid, false);
                break;
            }
            deadline = now + options_.idleDeadline;
        }
        idleTimer_.expires_at(deadline);
        std::error_code ignored;
        co_await idleTimer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
}

void ConnectionCore::deliver(const IpcMessageHeader& header, IpcBytes body) {
    if (header.kind == IpcMessageKind::call) {
        if (!exportedObject_) {
            enqueue(header.callID, IpcMessageKind::error,
                    encodeIpcErrorBody(makeIpcError(IpcErrorCode::unexpectedMessage)));
            return;
        }
        if (options_.idleDeadline.count() > 0) {
            ++callsBeingAnswered_; // its reply, whatever it is, goes through queueReply
        }
        auto state = std::make_shared<ReplyState>(weak_from_this(), header.callID);
        auto object = exportedObject_; // the service may replace it while it runs
        try {
            object->perform(std::move(body), [state = std::move(state)](std::optional<IpcBytes> data,
                                                                        std::optional<IpcError> error) {
                state->answer(std::move(data), std::move(error));
            });
        } catch (const std::exception& error) {
            // A service that throws instead of answering has dropped its reply: the caller gets noReply.
            reportFault(faultSink_, IpcFaultKind::serviceThrew, error.what());
        }
        return;
    }
    const auto found = pendingCalls_.find(header.callID);
    if (found == pendingCalls_.end()) {
        close(IpcErrorCode::connectionInvalid, false); // a sound peer never answers an unknown call
        return;
    }
    std::optional<IpcError> error;
    if (header.kind == IpcMessageKind::error) {
        error = decodeIpcErrorBody(body);
        if (!error) {
            close(IpcErrorCode::connectionInvalid, false, header.callID, IpcErrorCode::malformedMessage);
            return;
        }
    }
    auto call = std::move(found->second);
    pendingCalls_.erase(found);
    if (!call.reply) {
        return;
    }
    if (error) {
        call.reply(std::nullopt, std::move(error));
    } else {
        call.reply(std::move(body), std::nullopt);
    }
}

void ConnectionCore::close(IpcErrorCode callError, bool interrupted, std::optional<std::uint64_t> faultyCall,
                           IpcErrorCode faultyCallError) {
    close(makeIpcError(callError), interrupted, faultyCall, faultyCallError);
}

void ConnectionCore::close(const IpcError& callError, bool interrupted,
                           std::optional<std::uint64_t> faultyCall, IpcErrorCode faultyCallError) {
    if (state_ == State::closed) {
        return;
    }
    state_ = State::closed;
    std::error_code ignored;
    socket_.shutdown(Socket::shutdown_both, ignored);
    socket_.close(ignored);
    outgoing_.clear();
    queuedBytes_ = 0;
    messageTimer_.cancel();
    idleTimer_.cancel();
    admittedProcess_.close(ignored);
    listenerSlot_.reset();
    auto calls = std::move(pendingCalls_);
    pendingCalls_.clear();
    auto interruption = std::move(interruptionHandler_);
    auto invalidation = std::move(invalidationHandler_);
    interruptionHandler_ = nullptr;
    invalidationHandler_ = nullptr;
    exportedObject_.reset();
    peerRequirement_ = nullptr;
    for (auto& [callID, call] : calls) {
        if (*call.errorHandler) {
            (*call.errorHandler)(faultyCall == callID ? makeIpcError(faultyCallError) : callError);
        }
    }
    if (interrupted && interruption) {
        interruption();
    }
    if (invalidation) {
        invalidation();
    }
}

UnixSocketConnection::UnixSocketConnection(std::shared_ptr<ConnectionCore> core, bool invalidateOnRelease)
    : core_(std::move(core)), invalidateOnRelease_(invalidateOnRelease) {}

UnixSocketConnection::~UnixSocketConnection() {
    if (invalidateOnRelease_) {
        core_->invalidate();
    }
}

void UnixSocketConnection::setPeerRequirement(IpcPeerCheck check) {
    core_->setPeerRequirement(std::move(check));
}
void UnixSocketConnection::setExportedObject(std::shared_ptr<IpcPerforming> object) {
    core_->setExportedObject(std::move(object));
}
void UnixSocketConnection::setInterruptionHandler(std::function<void()> handler) {
    core_->setInterruptionHandler(std::move(handler));
}
void UnixSocketConnection::setInvalidationHandler(std::function<void()> handler) {
    core_->setInvalidationHandler(std::move(handler));
}
void UnixSocketConnection::activate() {
    core_->activate();
}
void UnixSocketConnection::resume() {
    core_->activate();
}
void UnixSocketConnection::invalidate() {
    core_->invalidate();
}

std::shared_ptr<IpcPerforming> UnixSocketConnection::remoteProxy(IpcErrorHandler errorHandler) {
    return std::make_shared<RemoteProxy>(core_, std::move(errorHandler));
}

std::optional<IpcPeerCredentials> UnixSocketConnection::peerCredentials() const {
    return core_->peerCredentials();
}

} // namespace orvella::unix_socket
