// The listening end of a service: takes its socket, admits peers by credentials, hands them to the delegate.
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Platform/IPC/UnixSocketInternals.hpp>
#include <Platform/Posix/PrivateFolder.hpp>
#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

namespace orvella::unix_socket {
namespace {

using Acceptor = asio::local::stream_protocol::acceptor;
using Endpoint = asio::local::stream_protocol::endpoint;

[[noreturn]] void fail(int error, const std::string& what) {
    throw IpcListenerError(std::error_code{error, std::generic_category()}, what);
}

// Makes the socket folder when missing, with the scope's owner and mode, and refuses one that anybody
// else could have planted a socket in.
void prepareDirectory(const std::filesystem::path& directory, IpcServiceScope scope) {
    try {
        posix::makePrivateFolder(directory, socketDirectoryMode(scope), socketDirectoryOwner(scope));
    } catch (const std::system_error& error) {
        fail(error.code().value(), error.what());
    }
}

// A socket passed by systemd that listens on the path, if any.
int socketFromSystemd(const std::string& path) {
    const int count = ::sd_listen_fds(0);
    for (int fd = SD_LISTEN_FDS_START; fd < SD_LISTEN_FDS_START + count; ++fd) {
        if (::sd_is_socket_unix(fd, SOCK_STREAM, 1, path.c_str(), 0) > 0) {
            return fd;
        }
    }
    return -1;
}

// A leftover socket file that nobody listens on any more.
bool isStaleSocket(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return false;
    }
    posix::FileDescriptor probe{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return probe.get() >= 0 &&
           ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
           errno == ECONNREFUSED;
}

constexpr std::chrono::milliseconds resourceShortagePause{100};
// Identity checks wait mostly on the kernel (pidfds, small /proc records, the executable's note): a few
// threads keep genuine peers moving while one check waits out its deadline.
constexpr std::size_t concurrentIdentityChecks = 4;

// What one run of a check decided; a check that threw refuses, and what it said goes to the fault sink.
struct CheckVerdict {
    bool admitted = false;
    std::optional<std::string> failure;
};

CheckVerdict runCheck(const IpcPeerCheck& check, const IpcPeerCredentials& peer) {
    try {
        return CheckVerdict{check(peer) == IpcAdmission::admit, std::nullopt};
    } catch (...) {
        return CheckVerdict{false, describeCurrentException()};
    }
}

// A peer between accept and its delegate, while its identity check runs; touched only on the listener's
// strand, except the pidfd, which the check shares until it returns.
struct Admission {
    Admission(const Strand& strand, Socket socket, PeerIdentity peer, std::shared_ptr<void> slot)
        : socket(std::move(socket)), credentials(peer.credentials),
          pidfd(std::make_shared<posix::FileDescriptor>(std::move(peer.pidfd))), deadline(strand),
          slot(std::move(slot)) {}

    Socket socket;
    IpcPeerCredentials credentials;
    std::shared_ptr<posix::FileDescriptor> pidfd;
    asio::steady_timer deadline;
    std::shared_ptr<void> slot;
    bool decided = false;
};

class ListenerCore : public std::enable_shared_from_this<ListenerCore> {
public:
    ListenerCore(asio::io_context& context, IpcServiceName service, IpcConnectionOptions options,
                 IpcFaultSink faultSink)
        : context_(context), strand_(asio::make_strand(context)), acceptor_(context),
          admissionFreed_(strand_), service_(std::move(service)), options_(options),
          faultSink_(std::move(faultSink)) {}

    void setPeerRequirement(IpcPeerCheck check) {
        std::lock_guard lock{mutex_};
        peerRequirement_ = std::move(check);
    }

    void setPeerPreCheck(IpcPeerCheck check) {
        std::lock_guard lock{mutex_};
        peerPreCheck_ = std::move(check);
    }

    void setDelegate(std::shared_ptr<IpcListenerDelegate> delegate) {
        std::lock_guard lock{mutex_};
        delegate_ = std::move(delegate);
    }

    void activate() {
        std::lock_guard lock{mutex_};
        if (started_ || invalidated_) {
            return;
        }
        listen();
        started_ = true;
        asio::co_spawn(strand_, acceptConnections(), asio::detached);
    }

    // Also runs when the listener is released: its socket goes with it.
    void invalidate() {
        std::lock_guard lock{mutex_};
        if (invalidated_) {
            return;
        }
        invalidated_ = true;
        if (!started_) {
            return;
        }
        // The path goes at once, so that no client reaches a listener that no longer accepts; the
        // acceptor itself belongs to the strand.
        if (!ownedPath_.empty()) {
            ::unlink(ownedPath_.c_str());
            ownedPath_.clear();
        }
        asio::post(strand_, [self = shared_from_this()] {
            std::error_code ignored;
            self->acceptor_.close(ignored);
            self->admissionFreed_.cancel();
        });
    }

private:
    void listen() {
        const auto path = service_.socketPath().string();
        if (path.size() >= sizeof(sockaddr_un::sun_path)) {
            fail(ENAMETOOLONG, "socket path too long: " + path);
        }
        if (const int fd = socketFromSystemd(path); fd >= 0) {
            acceptor_.assign(asio::local::stream_protocol{}, fd);
            passCredentials();
            return;
        }
        prepareDirectory(service_.socketDirectory(), service_.scope());
        std::error_code error;
        acceptor_.open(asio::local::stream_protocol{}, error);
        if (!error) {
            acceptor_.bind(Endpoint{path}, error);
            if (error == asio::error::address_in_use && isStaleSocket(path)) {
                ::unlink(path.c_str());
                acceptor_.bind(Endpoint{path}, error);
            }
        }
        if (error) {
            acceptor_.close();
            fail(error.value(), "cannot bind " + path);
        }
        ownedPath_ = path;
        passCredentials();
        // The folder guards a user service; a privileged service checks its peers itself.
        const mode_t mode = service_.scope() == IpcServiceScope::privileged ? 0666 : 0600;
        if (::chmod(path.c_str(), mode) != 0) {
            const int chmodError = errno;
            stop();
            fail(chmodError, "cannot set the mode of " + path);
        }
        acceptor_.listen(asio::socket_base::max_listen_connections, error);
        if (error) {
            stop();
            fail(error.value(), "cannot listen on " + path);
        }
    }

    // Accepted sockets inherit SO_PASSCRED, and the kernel then records the writing process of every byte,
    // including those a peer writes before it is accepted: the connection checks them against the
    // admitted process.
    void passCredentials() {
        const int enabled = 1;
        if (::setsockopt(acceptor_.native_handle(), SOL_SOCKET, SO_PASSCRED, &enabled, sizeof enabled) != 0) {
            const int error = errno;
            stop();
            fail(error, "cannot ask for the credentials of writers on " + service_.socketPath().string());
        }
    }

    // Undoes a half-made listen(); runs under the mutex.
    void stop() {
        std::error_code ignored;
        acceptor_.close(ignored);
        if (!ownedPath_.empty()) {
            ::unlink(ownedPath_.c_str());
            ownedPath_.clear();
        }
    }

    asio::awaitable<void> acceptConnections() {
        auto self = shared_from_this();
        for (;;) {
            // With every admission slot taken, new peers wait in the kernel's queue, costing nothing here;
            // each slot frees within the admission deadline.
            while (pendingAdmissions_ >= std::max<std::size_t>(options_.maximumPendingAdmissions, 1)) {
                admissionFreed_.expires_at(asio::steady_timer::time_point::max());
                std::error_code ignored;
                co_await admissionFreed_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
                if (!acceptor_.is_open()) {
                    co_return;
                }
            }
            Socket socket{context_};
            std::error_code error;
            try {
                co_await acceptor_.async_accept(socket, asio::use_awaitable);
            } catch (const std::system_error& failure) {
                error = failure.code();
            }
            if (error) {
                if (!acceptor_.is_open() || error == asio::error::operation_aborted) {
                    co_return;
                }
                reportFault(faultSink_, IpcFaultKind::acceptFailed, error.message(), error);
                if (isResourceShortage(error)) {
                    // The connection stays queued and accepting it would fail again at once: pause instead
                    // of spinning until a descriptor or memory is free again.
                    asio::steady_timer pause{strand_, resourceShortagePause};
                    try {
                        co_await pause.async_wait(asio::use_awaitable);
                    } catch (const std::system_error&) {
                        // cancelled: the state of the acceptor decides below
                    }
                    if (!acceptor_.is_open()) {
                        co_return;
                    }
                }
                continue; // a connection that failed while being accepted: go on with the next
            }
            try {
                admit(std::move(socket));
            } catch (...) {
                // One connection that could not be admitted must not end the accepting of all others.
                reportFault(faultSink_, IpcFaultKind::admissionFailed, describeCurrentException());
            }
        }
    }

    void admit(Socket socket) {
        if (*openConnections_ >= options_.maximumConnections) {
            reportFault(faultSink_, IpcFaultKind::connectionLimitReached,
                        std::to_string(options_.maximumConnections) + " connections are open");
            return; // closed with the socket, unread
        }
        // Counted from here: peers being checked hold descriptors too.
        auto slot = takeConnectionSlot();
        // Credentials first: nothing of the peer is read before it is admitted.
        auto peer = readPeerIdentity(socket.native_handle());
        if (!peer) {
            const std::error_code error{errno, std::generic_category()};
            reportFault(faultSink_, IpcFaultKind::peerCredentialsUnavailable, error.message(), error);
            return;
        }
        IpcPeerCheck preCheck;
        IpcPeerCheck requirement;
        {
            std::lock_guard lock{mutex_};
            preCheck = peerPreCheck_;
            requirement = peerRequirement_;
        }
        if (preCheck && !admitted(runCheck(preCheck, peer->credentials))) {
            return;
        }
        if (!requirement) {
            handToDelegate(std::move(socket), std::move(*peer), std::move(slot));
            return;
        }
        auto admission =
            std::make_shared<Admission>(strand_, std::move(socket), std::move(*peer), std::move(slot));
        ++pendingAdmissions_;
        admission->deadline.expires_after(options_.admissionDeadline);
        admission->deadline.async_wait([self = shared_from_this(), admission](const std::error_code& error) {
            if (error == asio::error::operation_aborted || admission->decided) {
                return;
            }
            // The check goes on (nothing can stop it), but refuses nobody else meanwhile: its peer is
            // refused now, and its slot is free again.
            admission->decided = true;
            reportFault(self->faultSink_, IpcFaultKind::admissionDeadlineExceeded,
                        "the checks of pid " + std::to_string(admission->credentials.processIdentifier) +
                            " did not finish in time");
            std::error_code ignored;
            admission->socket.close(ignored);
            self->admissionEnded();
        });
        if (!checks_) {
            checks_.emplace(std::min(concurrentIdentityChecks,
                                     std::max<std::size_t>(options_.maximumPendingAdmissions, 1)));
        }
        asio::post(*checks_,
                   [weak = weak_from_this(), strand = strand_, requirement = std::move(requirement),
                    credentials = admission->credentials, pidfd = admission->pidfd, admission]() mutable {
                       auto verdict = runCheck(requirement, credentials);
                       pidfd.reset();
                       asio::post(strand, [weak = std::move(weak), admission = std::move(admission),
                                           verdict = std::move(verdict)]() mutable {
                           if (auto self = weak.lock()) {
                               self->checked(std::move(admission), std::move(verdict));
                           }
                       });
                   });
    }

    bool admitted(const CheckVerdict& verdict) {
        if (verdict.failure) {
            reportFault(faultSink_, IpcFaultKind::peerCheckThrew, *verdict.failure);
        }
        return verdict.admitted;
    }

    void checked(std::shared_ptr<Admission> admission, CheckVerdict verdict) {
        if (admission->decided) {
            return; // refused at its deadline already
        }
        admission->decided = true;
        admission->deadline.cancel();
        admissionEnded();
        if (!admitted(verdict) || !acceptorOpen()) {
            return;
        }
        handToDelegate(std::move(admission->socket),
                       PeerIdentity{admission->credentials, std::move(*admission->pidfd)},
                       std::move(admission->slot));
    }

    bool acceptorOpen() {
        std::lock_guard lock{mutex_};
        return !invalidated_;
    }

    void admissionEnded() {
        --pendingAdmissions_;
        admissionFreed_.cancel();
    }

    std::shared_ptr<void> takeConnectionSlot() {
        ++*openConnections_;
        return std::shared_ptr<void>(nullptr, [count = openConnections_](void*) { --*count; });
    }

    void handToDelegate(Socket socket, PeerIdentity peer, std::shared_ptr<void> slot) {
        std::shared_ptr<IpcListenerDelegate> delegate;
        {
            std::lock_guard lock{mutex_};
            delegate = delegate_;
        }
        auto core = ConnectionCore::makeAccepted(context_, std::move(socket), std::move(peer), options_,
                                                 faultSink_, std::move(slot));
        const auto connection = std::make_shared<UnixSocketConnection>(core, false);
        bool accepted = false;
        try {
            accepted = delegate && delegate->shouldAcceptNewConnection(connection);
        } catch (...) {
            // The delegate may have activated the connection and registered its handlers before it threw:
            // the connection never opened (it is held until the delegate returns), and it ends as an
            // invalidation, so that whatever it registered is undone.
            core->invalidate();
            reportFault(faultSink_, IpcFaultKind::delegateThrew, describeCurrentException());
            return;
        }
        if (accepted) {
            core->release();
        } else {
            core->discard();
        }
    }

    asio::io_context& context_;
    Strand strand_;
    Acceptor acceptor_;
    // Cancelled whenever an admission ends, to wake an accept loop that waits for a free slot.
    asio::steady_timer admissionFreed_;
    std::size_t pendingAdmissions_ = 0;
    // Connections from accept until they close; their slots outlive the listener.
    std::shared_ptr<std::atomic<std::size_t>> openConnections_ =
        std::make_shared<std::atomic<std::size_t>>(0);
    IpcServiceName service_;
    IpcConnectionOptions options_;
    const IpcFaultSink faultSink_;
    std::string ownedPath_;

    std::mutex mutex_;
    IpcPeerCheck peerRequirement_;
    IpcPeerCheck peerPreCheck_;
    std::shared_ptr<IpcListenerDelegate> delegate_;
    bool started_ = false;
    bool invalidated_ = false;

    // Last: its destructor waits for checks still running, which may post back to the strand.
    std::optional<asio::thread_pool> checks_;
};

class UnixSocketListener final : public IpcListener {
public:
    explicit UnixSocketListener(std::shared_ptr<ListenerCore> core) : core_(std::move(core)) {}
    ~UnixSocketListener() override { core_->invalidate(); }

    void setPeerRequirement(IpcPeerCheck check) override { core_->setPeerRequirement(std::move(check)); }
    void setPeerPreCheck(IpcPeerCheck check) override { core_->setPeerPreCheck(std::move(check)); }
    void setDelegate(std::shared_ptr<IpcListenerDelegate> delegate) override {
        core_->setDelegate(std::move(delegate));
    }
    void activate() override { core_->activate(); }
    void resume() override { core_->activate(); }
    void invalidate() override { core_->invalidate(); }

private:
    std::shared_ptr<ListenerCore> core_;
};

} // namespace

// Asio reports system errors in its own category, which never compares equal to a std::errc, so the
// numbers are compared.
bool isResourceShortage(const std::error_code& error) {
    if (error.category() != asio::system_category() && error.category() != std::system_category() &&
        error.category() != std::generic_category()) {
        return false;
    }
    switch (error.value()) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return true;
    default:
        return false;
    }
}

std::shared_ptr<IpcListener> makeUnixSocketListener(asio::io_context& context, const IpcServiceName& service,
                                                    IpcConnectionOptions options, IpcFaultSink faultSink) {
    return std::make_shared<UnixSocketListener>(
        std::make_shared<ListenerCore>(context, service, options, std::move(faultSink)));
}

} // namespace orvella::unix_socket
