// The listening end of a service: takes its socket, admits peers by credentials, hands them to the delegate.
#include <Platform/IPC/IdentityCheckPool.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Platform/IPC/UnixSocketInternals.hpp>
#include <Platform/Posix/PrivateFolder.hpp>
#include <Platform/Posix/UnixSocketPath.hpp>
#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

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

CheckVerdict runCheck(const IpcPeerCheck& check, const IpcPeerCredentials& peer) {
    try {
        const auto admission = check(peer);
        return CheckVerdict{admission.admitted, std::nullopt, admission.cause, admission.reason};
    } catch (...) {
        return CheckVerdict{false, describeCurrentException()};
    }
}

// The uid the kernel recorded for the peer when it connected; reads nothing the peer sent.
std::optional<uid_t> peerUser(int socketFd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

// A peer refused, and why, as the sink is told of it.
IpcFault refusalFault(const IpcPeerCredentials& peer, std::string_view cause, std::string_view reason) {
    return IpcFault{.kind = IpcFaultKind::peerRefused,
                    .error = {},
                    .description = std::string{reason.empty() ? "refused by a peer check" : reason} +
                                   " (pid " + std::to_string(peer.processIdentifier) + ", uid " +
                                   std::to_string(peer.userIdentifier) + ")",
                    .cause = cause};
}

// "60 s", or "250 ms" for a window of no whole seconds.
std::string describeWindow(RefusalReportLimiter::Clock::duration window) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(window).count();
    return milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " s"
                                    : std::to_string(milliseconds) + " ms";
}

// Whose refusals a count is of: "uid 1000", ...
std::string describeRefused(const RefusalReportLimiter::Unreported& unreported) {
    if (unreported.shared) {
        return unreported.kind == IpcFaultKind::peerRefused ? "other users or causes" : "other users";
    }
    return unreported.user ? "uid " + std::to_string(*unreported.user) : "unidentified peers";
}

// How many refusals a window counted without reporting them, as a fault of their kind; its cause points into
// unreported. Its text is fixed, so it carries a cause, for a log to keep it: the refusal's own for a refused
// peer, "various" for a shared window, and else the kind's name.
IpcFault unreportedFault(const RefusalReportLimiter::Unreported& unreported,
                         RefusalReportLimiter::Clock::duration window) {
    std::string_view cause = unreported.cause;
    if (unreported.shared) {
        cause = "various";
    } else if (unreported.kind != IpcFaultKind::peerRefused) {
        cause = rawValue(unreported.kind);
    }
    return IpcFault{.kind = unreported.kind,
                    .error = {},
                    .description = std::to_string(unreported.count) +
                                   (unreported.count == 1 ? " more refusal of " : " more refusals of ") +
                                   describeRefused(unreported) + " within " + describeWindow(window) +
                                   ", not reported one by one",
                    .cause = cause};
}

// Open connections and checks stuck past their deadline, in all and per user. The slots of connections and
// the checks written off hold it, and may outlive the listener.
struct AdmissionCounts {
    std::mutex mutex;
    std::size_t open = 0;
    std::unordered_map<uid_t, std::size_t> openByUser;
    std::unordered_map<uid_t, std::size_t> abandonedByUser;

    // Takes one from a count and forgets a user whose count is back at zero; under the mutex.
    static void release(std::unordered_map<uid_t, std::size_t>& byUser, uid_t user) {
        if (const auto found = byUser.find(user); found != byUser.end() && --found->second == 0) {
            byUser.erase(found);
        }
    }
    static std::size_t of(const std::unordered_map<uid_t, std::size_t>& byUser, uid_t user) {
        const auto found = byUser.find(user);
        return found == byUser.end() ? 0 : found->second;
    }
};

// A peer between accept and its delegate, while its identity check runs; touched only on the listener's
// strand. The check is handed the number of the pidfd, not the descriptor: at the deadline the pidfd is
// closed with the socket and the slot, also when the check is still stuck. A check written off may then
// still use that number (to probe the process it pinned), but nothing it finds is used any more.
struct Admission {
    Admission(const Strand& strand, Socket socket, PeerIdentity peer, std::shared_ptr<void> slot)
        : socket(std::move(socket)), credentials(peer.credentials), pidfd(std::move(peer.pidfd)),
          deadline(strand), slot(std::move(slot)) {}

    Socket socket;
    IpcPeerCredentials credentials;
    posix::FileDescriptor pidfd;
    asio::steady_timer deadline;
    std::shared_ptr<void> slot;
    std::shared_ptr<IdentityCheckPool::Job> job;
};

class ListenerCore : public std::enable_shared_from_this<ListenerCore> {
public:
    ListenerCore(asio::io_context& context, IpcServiceName service, IpcConnectionOptions options,
                 IpcFaultSink faultSink, RefusalReporting refusalReporting)
        : context_(context), strand_(asio::make_strand(context)), acceptor_(context),
          admissionFreed_(strand_), service_(std::move(service)), options_(options),
          faultSink_(std::move(faultSink)), refusalReporting_(std::move(refusalReporting)),
          refusals_(refusalReporting_.limits), refusalWindows_(strand_) {}

    void setPeerRequirement(IpcPeerCheck check) {
        std::lock_guard lock{mutex_};
        peerRequirement_ = std::move(check);
    }

    void setPeerPreCheck(IpcPeerCheck check) {
        std::lock_guard lock{mutex_};
        peerPreCheck_ = std::move(check);
    }

    void setPeerPinnedCheck(IpcPeerCheck check) {
        std::lock_guard lock{mutex_};
        peerPinnedCheck_ = std::move(check);
    }

    void setFavouredUser(std::function<std::optional<uid_t>()> favoured) {
        std::lock_guard lock{mutex_};
        favouredUser_ = std::move(favoured);
        favouredUserAnswer_.reset();
        ++favouredUserGeneration_;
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
        // Held to the end: the sink told of what windows counted may release the listener's last reference.
        const auto self = shared_from_this();
        stopAccepting();
        // What windows still open counted is reported now: a program that stops may end before they close.
        endRefusalReports();
    }

private:
    void stopAccepting() {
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
            self->refusalWindowsEnded_ = true;
            self->refusalWindows_.cancel();
        });
    }

    void listen() {
        const auto path = service_.socketPath().string();
        if (const auto tooLong = posix::socketPathTooLong(path)) {
            fail(ENAMETOOLONG, *tooLong);
        }
        if (const int fd = socketFromSystemd(path); fd >= 0) {
            acceptor_.assign(asio::local::stream_protocol{}, fd);
            passCredentials();
            // A client reads the credentials the socket took at its latest listen(): listening again makes
            // them this service's own, not the service manager's, so that a client's check of the service
            // finds the service. Clients that connected before this still see the manager.
            std::error_code error;
            acceptor_.listen(asio::socket_base::max_listen_connections, error);
            if (error) {
                stop();
                fail(error.value(), "cannot listen on " + path);
            }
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
        if (connectionsFull()) {
            // Counted as of the peer's user, so that a flood shows whose it is; as of no one user only when
            // the kernel does not tell. Nothing else of the peer is read.
            refusedByFault(IpcFaultKind::connectionLimitReached, peerUser(socket.native_handle()), [&] {
                return std::to_string(options_.maximumConnections) + " connections are open";
            });
            return; // closed with the socket, unread
        }
        // Credentials first: nothing of the peer is read before it is admitted.
        auto peer = readPeerIdentity(socket.native_handle());
        if (!peer) {
            const std::error_code error{errno, std::generic_category()};
            reportFault(faultSink_, IpcFaultKind::peerCredentialsUnavailable, error.message(), error);
            return;
        }
        IpcPeerCheck preCheck;
        IpcPeerCheck requirement;
        IpcPeerCheck pinnedCheck;
        {
            std::lock_guard lock{mutex_};
            preCheck = peerPreCheck_;
            requirement = peerRequirement_;
            pinnedCheck = peerPinnedCheck_;
        }
        if (preCheck && !admitted(runCheck(preCheck, peer->credentials), peer->credentials)) {
            return;
        }
        // Counted from here: peers being checked hold descriptors too.
        bool pinnedOnly = false;
        auto slot = takeConnectionSlot(peer->credentials.userIdentifier,
                                       requirement && pinnedCheck ? &pinnedOnly : nullptr);
        if (!slot) {
            return;
        }
        if (pinnedOnly) {
            requirement = std::move(pinnedCheck);
        }
        if (!requirement) {
            handToDelegate(std::move(socket), std::move(*peer), std::move(*slot));
            return;
        }
        const auto number = nextAdmission_++;
        auto admission =
            std::make_shared<Admission>(strand_, std::move(socket), std::move(*peer), std::move(*slot));
        if (!checks_) {
            checks_.emplace(std::min(concurrentIdentityChecks,
                                     std::max<std::size_t>(options_.maximumPendingAdmissions, 1)));
        }
        // Its verdict reaches the strand only after this returns, when the admission is registered.
        admission->job = checks_->submit(
            [requirement = std::move(requirement), credentials = admission->credentials] {
                return runCheck(requirement, credentials);
            },
            [weak = weak_from_this(), strand = strand_, number](CheckVerdict verdict) {
                asio::post(strand, [weak, number, verdict = std::move(verdict)]() mutable {
                    if (auto self = weak.lock()) {
                        self->checked(number, std::move(verdict));
                    }
                });
            });
        admissions_.emplace(number, admission);
        ++pendingAdmissions_;
        admission->deadline.expires_after(options_.admissionDeadline);
        admission->deadline.async_wait([self = shared_from_this(), number](const std::error_code& error) {
            if (error != asio::error::operation_aborted) {
                self->admissionExpired(number);
            }
        });
    }

    // Every refusal is reported with its cause.
    bool admitted(const CheckVerdict& verdict, const IpcPeerCredentials& peer) {
        if (verdict.failure) {
            refusedByFault(IpcFaultKind::peerCheckThrew, peer.userIdentifier,
                           [&] { return *verdict.failure; });
            return false;
        }
        if (!verdict.admitted) {
            refused(peer, verdict.cause, verdict.reason);
        }
        return verdict.admitted;
    }

    // Any local user may connect to a privileged service as often as it likes: every peer refused, by a check,
    // the delegate, a limit or a check that failed, is reported in bounded volume (RefusalReportLimiter),
    // after what the windows that closed meanwhile counted. Once the listener is invalidated none is reported
    // or counted any more. report() makes the fault of this one, when it is reported one by one. On the
    // strand; never throws.
    template <class Report>
    void refusedPeer(RefusalReportLimiter::Refusal refusal, Report&& report) noexcept {
        try {
            {
                std::lock_guard lock{refusalsMutex_};
                if (refusalReportsEnded_) {
                    return;
                }
            }
            // Asked without the lock a sink is told under: the program's answer may take a moment.
            refusal.favoured = refusal.user && favouredUser() == refusal.user;
            {
                std::lock_guard lock{refusalsMutex_};
                if (refusalReportsEnded_) {
                    return;
                }
                const auto verdict = refusals_.refused(refusal, refusalReporting_.now());
                tellUnreported(verdict.closed);
                if (verdict.report) {
                    tell(report());
                }
            }
            watchRefusalWindows();
        } catch (...) {
            // Short of memory: the refusal goes unreported, the peer is refused all the same.
        }
    }

    // The user the program favours now; none when it fails. Its answer is kept for a second: a flood of
    // refused connections, also those a limit refuses before any check runs, asks it (the login manager, the
    // user database) no more often, from however many users the flood comes. Never throws.
    std::optional<uid_t> favouredUser() noexcept {
        constexpr auto answerLifetime = std::chrono::seconds{1};
        try {
            const auto now = refusalReporting_.now();
            std::function<std::optional<uid_t>()> favoured;
            std::uint64_t generation = 0;
            {
                std::lock_guard lock{mutex_};
                if (favouredUserAnswer_ && now - favouredUserAnswer_->asked < answerLifetime) {
                    return favouredUserAnswer_->user;
                }
                favoured = favouredUser_;
                generation = favouredUserGeneration_;
            }
            const auto user = favoured ? favoured() : std::nullopt;
            // Timed from the answer: one that takes longer than its lifetime is still kept for a second.
            const auto answered = refusalReporting_.now();
            std::lock_guard lock{mutex_};
            if (generation == favouredUserGeneration_) {
                favouredUserAnswer_ = FavouredUserAnswer{.user = user, .asked = answered};
            }
            return user;
        } catch (...) {
            return std::nullopt;
        }
    }

    void refused(const IpcPeerCredentials& peer, std::string_view cause, std::string_view reason) noexcept {
        if (cause.empty()) {
            cause = "refused";
        }
        refusedPeer({.kind = IpcFaultKind::peerRefused, .user = peer.userIdentifier, .cause = cause},
                    [&] { return refusalFault(peer, cause, reason); });
    }

    // A peer refused by a limit or a failure: reported as that fault, with the text describe() makes.
    template <class Describe>
    void refusedByFault(IpcFaultKind kind, std::optional<uid_t> user, Describe&& describe) noexcept {
        refusedPeer({.kind = kind, .user = user, .cause = {}},
                    [&] { return IpcFault{.kind = kind, .error = {}, .description = describe()}; });
    }

    // Tells the sink of refusals, unless an invalidate() has returned by now, as one the sink made from inside
    // an earlier report on this thread may have. Under refusalsMutex_; never throws.
    void tell(const IpcFault& fault) noexcept {
        if (refusalReportsSilenced_ || !faultSink_) {
            return;
        }
        try {
            faultSink_(fault);
        } catch (...) {
            // A sink that fails has nowhere to report to either.
        }
    }

    // Under refusalsMutex_; never throws.
    void tellUnreported(const std::vector<RefusalReportLimiter::Unreported>& counts) noexcept {
        for (const auto& unreported : counts) {
            try {
                tell(unreportedFault(unreported, refusalReporting_.limits.window));
            } catch (...) {
                // Short of memory: this count goes unreported.
            }
        }
    }

    // Wakes when the first window with refusals counted closes, so that its count is reported also when no
    // further refusal comes to close it. On the strand; not once the listener has stopped accepting.
    void watchRefusalWindows() {
        if (watchingRefusalWindows_ || refusalWindowsEnded_) {
            return;
        }
        std::optional<RefusalReportLimiter::Clock::time_point> closing;
        {
            std::lock_guard lock{refusalsMutex_};
            closing = refusals_.nextClosing();
        }
        if (!closing) {
            return;
        }
        // Measured on the reporting clock, which a test moves by hand: a wake before it passed the closing
        // only waits again.
        refusalWindows_.expires_after(
            std::max(*closing - refusalReporting_.now(), RefusalReportLimiter::Clock::duration::zero()));
        refusalWindows_.async_wait([weak = weak_from_this()](const std::error_code& error) {
            if (const auto self = weak.lock()) {
                self->refusalWindowsClosing(error);
            }
        });
        watchingRefusalWindows_ = true;
    }

    void refusalWindowsClosing(const std::error_code& error) noexcept {
        watchingRefusalWindows_ = false;
        if (error) {
            return; // the listener stopped
        }
        try {
            {
                std::lock_guard lock{refusalsMutex_};
                if (refusalReportsEnded_) {
                    return;
                }
                tellUnreported(refusals_.closeWindows(refusalReporting_.now()));
            }
            watchRefusalWindows();
        } catch (...) {
            // Short of memory: the counts wait for the next refusal or the end of the listener.
        }
    }

    // Reports what the windows still open counted, and ends the reports of refusals; nothing is told after
    // this returns. From any thread, also from inside the sink.
    void endRefusalReports() noexcept {
        std::lock_guard lock{refusalsMutex_};
        if (!refusalReportsEnded_) {
            refusalReportsEnded_ = true;
            try {
                tellUnreported(refusals_.takeUnreported());
            } catch (...) {
                // Short of memory: the counts are lost with the listener.
            }
        }
        refusalReportsSilenced_ = true;
    }

    void checked(std::uint64_t number, CheckVerdict verdict) {
        const auto found = admissions_.find(number);
        if (found == admissions_.end()) {
            return; // refused at its deadline already
        }
        const auto admission = found->second;
        admissions_.erase(found);
        admission->deadline.cancel();
        admissionEnded();
        if (!admitted(verdict, admission->credentials) || !acceptorOpen()) {
            return;
        }
        handToDelegate(std::move(admission->socket),
                       PeerIdentity{admission->credentials, std::move(admission->pidfd)},
                       std::move(admission->slot));
    }

    // The check did not finish in time: its peer is refused, and its socket, slot and pidfd are given back
    // now, whatever the check still waits for. A check that runs on is written off and counts against its
    // user until it returns.
    void admissionExpired(std::uint64_t number) {
        const auto found = admissions_.find(number);
        if (found == admissions_.end()) {
            return;
        }
        const auto user = found->second->credentials.userIdentifier;
        if (checks_->expire(found->second->job, countAbandonedCheck(user)) ==
            IdentityCheckPool::Expiry::finished) {
            return; // the verdict is on its way to the strand
        }
        // Reported (or counted) before the peer's socket closes, so that whoever sees the peer refused finds
        // its cause already told.
        refusedByFault(IpcFaultKind::admissionDeadlineExceeded, user, [&] {
            return "the checks of pid " + std::to_string(found->second->credentials.processIdentifier) +
                   " did not finish in time";
        });
        admissions_.erase(found);
        admissionEnded();
    }

    bool acceptorOpen() {
        std::lock_guard lock{mutex_};
        return !invalidated_;
    }

    void admissionEnded() {
        --pendingAdmissions_;
        admissionFreed_.cancel();
    }

    bool connectionsFull() {
        std::lock_guard lock{counts_->mutex};
        return counts_->open >= options_.maximumConnections;
    }

    // A slot for one more connection of this user, held until the connection closes; none (and the fault
    // reported) when a limit refuses it. With pinnedOnly, a user at its limit of stuck checks still gets one
    // (and pinnedOnly is set) while it has no more than one stuck check past the limit.
    std::optional<std::shared_ptr<void>> takeConnectionSlot(uid_t user, bool* pinnedOnly = nullptr) {
        std::optional<IpcFaultKind> refusal;
        std::string description;
        {
            std::lock_guard lock{counts_->mutex};
            if (counts_->open >= options_.maximumConnections) {
                refusal = IpcFaultKind::connectionLimitReached;
                description = std::to_string(options_.maximumConnections) + " connections are open";
            } else if (AdmissionCounts::of(counts_->openByUser, user) >= options_.maximumConnectionsPerUser) {
                refusal = IpcFaultKind::userConnectionLimitReached;
                description = std::to_string(options_.maximumConnectionsPerUser) + " connections of uid " +
                              std::to_string(user) + " are open";
            } else if (const auto stuck = AdmissionCounts::of(counts_->abandonedByUser, user);
                       stuck >= maximumAbandonedChecksPerUser &&
                       (!pinnedOnly || stuck > maximumAbandonedChecksPerUser)) {
                refusal = IpcFaultKind::abandonedCheckLimitReached;
                description = "uid " + std::to_string(user) + " has checks stuck past their deadline";
            } else {
                if (stuck >= maximumAbandonedChecksPerUser) {
                    *pinnedOnly = true;
                }
                ++counts_->open;
                ++counts_->openByUser[user];
            }
        }
        if (refusal) {
            refusedByFault(*refusal, user, [&] { return std::move(description); });
            return std::nullopt;
        }
        return std::shared_ptr<void>(nullptr, [counts = counts_, user](void*) {
            std::lock_guard lock{counts->mutex};
            --counts->open;
            AdmissionCounts::release(counts->openByUser, user);
        });
    }

    // Counts one stuck check of this user for as long as the result is kept.
    std::shared_ptr<void> countAbandonedCheck(uid_t user) {
        {
            std::lock_guard lock{counts_->mutex};
            ++counts_->abandonedByUser[user];
        }
        return std::shared_ptr<void>(nullptr, [counts = counts_, user](void*) {
            std::lock_guard lock{counts->mutex};
            AdmissionCounts::release(counts->abandonedByUser, user);
        });
    }

    void handToDelegate(Socket socket, PeerIdentity peer, std::shared_ptr<void> slot) {
        const auto credentials = peer.credentials;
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
            refused(credentials, "refused_by_service", "the service refused the connection");
            core->discard();
        }
    }

    asio::io_context& context_;
    Strand strand_;
    Acceptor acceptor_;
    // Cancelled whenever an admission ends, to wake an accept loop that waits for a free slot.
    asio::steady_timer admissionFreed_;
    std::size_t pendingAdmissions_ = 0;
    // The peers whose identity check runs, by their number.
    std::unordered_map<std::uint64_t, std::shared_ptr<Admission>> admissions_;
    std::uint64_t nextAdmission_ = 0;
    const std::shared_ptr<AdmissionCounts> counts_ = std::make_shared<AdmissionCounts>();
    IpcServiceName service_;
    IpcConnectionOptions options_;
    const IpcFaultSink faultSink_;
    const RefusalReporting refusalReporting_;
    // Under refusalsMutex_, held while the sink is told: the strand reports refusals, the thread that stops
    // the listener what they counted, and once that has returned nothing is told. Recursive, for a sink that
    // invalidates or releases the listener from inside a report: that thread holds it already, and every
    // report is made from a limiter call that has ended and a copy of its counts. Ended, nothing more is
    // counted; silenced (when an invalidate() returns), nothing more is told, not even the rest of the reports
    // the sink interrupted.
    std::recursive_mutex refusalsMutex_;
    RefusalReportLimiter refusals_;
    bool refusalReportsEnded_ = false;
    bool refusalReportsSilenced_ = false;
    // On the strand; ended when the listener stops accepting.
    asio::steady_timer refusalWindows_;
    bool watchingRefusalWindows_ = false;
    bool refusalWindowsEnded_ = false;
    std::string ownedPath_;

    std::mutex mutex_;
    IpcPeerCheck peerRequirement_;
    IpcPeerCheck peerPreCheck_;
    IpcPeerCheck peerPinnedCheck_;
    std::function<std::optional<uid_t>()> favouredUser_;
    struct FavouredUserAnswer {
        std::optional<uid_t> user;
        RefusalReportLimiter::Clock::time_point asked;
    };
    std::optional<FavouredUserAnswer> favouredUserAnswer_;
    std::uint64_t favouredUserGeneration_ = 0;
    std::shared_ptr<IpcListenerDelegate> delegate_;
    bool started_ = false;
    bool invalidated_ = false;

    // Last: its destructor waits for the checks that run and are not written off.
    std::optional<IdentityCheckPool> checks_;
};

class UnixSocketListener final : public IpcListener {
public:
    explicit UnixSocketListener(std::shared_ptr<ListenerCore> core) : core_(std::move(core)) {}
    ~UnixSocketListener() override { core_->invalidate(); }

    void setPeerRequirement(IpcPeerCheck check) override { core_->setPeerRequirement(std::move(check)); }
    void setPeerPreCheck(IpcPeerCheck check) override { core_->setPeerPreCheck(std::move(check)); }
    void setPeerPinnedCheck(IpcPeerCheck check) override { core_->setPeerPinnedCheck(std::move(check)); }
    void setFavouredUser(std::function<std::optional<uid_t>()> favoured) override {
        core_->setFavouredUser(std::move(favoured));
    }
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
                                                    IpcConnectionOptions options, IpcFaultSink faultSink,
                                                    RefusalReporting refusalReporting) {
    return std::make_shared<UnixSocketListener>(std::make_shared<ListenerCore>(
        context, service, options, std::move(faultSink), std::move(refusalReporting)));
}

} // namespace orvella::unix_socket
