// The transport between two real processes: one side forked, the other this test.
#include "AllocationTracking.hpp"
#include "IpcTestSupport.hpp"

#include <Platform/IPC/IpcFault.hpp>
#include <Platform/IPC/IpcFrameReader.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/OlderKernelPidfds.hpp>
#include <algorithm>
#include <asio/io_context.hpp>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <grp.h>
#include <linux/sched.h>
#include <new>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella::test {
namespace {

std::string code(IpcErrorCode code) {
    return std::to_string(static_cast<std::int64_t>(code));
}

// Runs a service with this transport inside a forked child until its one connection ends.
int serveInChild(const IpcServiceName& name, std::shared_ptr<IpcPerforming> service,
                 const SignalPipe& ready) {
    asio::io_context context;
    UnixSocketConnectionFactory factory{context};
    struct Delegate final : IpcListenerDelegate {
        Delegate(std::shared_ptr<IpcPerforming> service, asio::io_context& context)
            : service(std::move(service)), context(context) {}
        bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) override {
            connection->setExportedObject(service);
            connection->setInvalidationHandler([this] { context.stop(); });
            connection->activate();
            return true;
        }
        std::shared_ptr<IpcPerforming> service;
        asio::io_context& context;
    };
    auto listener = factory.makeListener(name, {});
    listener->setDelegate(std::make_shared<Delegate>(std::move(service), context));
    listener->activate();
    ready.send();
    context.run();
    return 0;
}

sockaddr_un socketAddress(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// A plain listening socket at the service's path, in its private folder, or -1.
int listenRaw(const std::filesystem::path& path, int backlog) {
    std::filesystem::create_directory(path.parent_path());
    ::chmod(path.parent_path().c_str(), 0700);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const auto address = socketAddress(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0) {
        return -1;
    }
    return fd;
}

// Whether fd has something to read (or has ended) within a guard against a hang.
bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 20'000) == 1;
}

// The pid a pidfd of this process refers to, as the kernel tells it; 0 when it tells none.
pid_t pidOfPidfd(int pidfd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(pidfd));
    for (std::string line; std::getline(info, line);) {
        if (line.starts_with("Pid:")) {
            return static_cast<pid_t>(std::stol(line.substr(4)));
        }
    }
    return 0;
}

// Reads one call from a raw connection and sends its body back as the reply.
bool echoOneCall(int fd) {
    std::array<std::uint8_t, IpcMessageHeader::size> incoming{};
    if (!readable(fd) || !readAll(fd, incoming)) {
        return false;
    }
    const auto call = IpcMessageHeader::decode(incoming);
    if (!call) {
        return false;
    }
    IpcBytes body(call->bodyLength);
    if (!readAll(fd, body)) {
        return false;
    }
    // In one write: the caller may hang up as soon as it has read the header.
    const auto header = IpcMessageHeader{call->bodyLength, call->callID, IpcMessageKind::reply}.encoded();
    body.insert(body.begin(), header.begin(), header.end());
    return sendAll(fd, body);
}

// Starts a child as fork() does, under the given pid of this process's pid namespace; -1 when the kernel
// gives none (the pid is taken, or this process may not choose pids). The child may only make system calls.
pid_t forkUnderPid(pid_t pid) {
    pid_t wanted[] = {pid};
    clone_args arguments{};
    arguments.exit_signal = SIGCHLD;
    arguments.set_tid = reinterpret_cast<std::uintptr_t>(wanted);
    arguments.set_tid_size = 1;
    return static_cast<pid_t>(::syscall(SYS_clone3, &arguments, sizeof arguments));
}

// A socket bound at path in its private folder, not listening yet.
int bindRaw(const std::filesystem::path& path) {
    std::filesystem::create_directory(path.parent_path());
    ::chmod(path.parent_path().c_str(), 0700);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = socketAddress(path);
    if (socket < 0 || ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot bind " + path.string());
    }
    return socket;
}

// Reads one call from a raw connection: its header and body.
std::optional<std::pair<IpcMessageHeader, IpcBytes>> readCall(int fd) {
    std::array<std::uint8_t, IpcMessageHeader::size> incoming{};
    const auto call =
        readable(fd) && readAll(fd, incoming) ? IpcMessageHeader::decode(incoming) : std::nullopt;
    IpcBytes body(call ? call->bodyLength : 0);
    if (!call || !readAll(fd, body)) {
        return std::nullopt;
    }
    return std::pair{*call, std::move(body)};
}

// The reply to a call, carrying body, as one buffer to be written at once.
IpcBytes replyTo(const IpcMessageHeader& call, IpcBytes body) {
    const auto header =
        IpcMessageHeader{static_cast<std::uint32_t>(body.size()), call.callID, IpcMessageKind::reply}
            .encoded();
    body.insert(body.begin(), header.begin(), header.end());
    return body;
}

// Sends fd along a Unix socket; the receiver gets a descriptor of its own for the same connection.
bool sendDescriptor(int socket, int fd) {
    char byte = 0;
    iovec vector{&byte, 1};
    alignas(cmsghdr) std::array<std::uint8_t, CMSG_SPACE(sizeof(int))> control{};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    return ::sendmsg(socket, &message, MSG_NOSIGNAL) == 1;
}

// The descriptor sent along socket, or -1 when none came within a guard against a hang.
int receiveDescriptor(int socket) {
    char byte = 0;
    iovec vector{&byte, 1};
    alignas(cmsghdr) std::array<std::uint8_t, CMSG_SPACE(sizeof(int))> control{};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    if (!readable(socket) || ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC) != 1) {
        return -1;
    }
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    int fd = -1;
    if (header != nullptr && header->cmsg_type == SCM_RIGHTS && header->cmsg_len == CMSG_LEN(sizeof(int))) {
        std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    }
    return fd;
}

// A process that listens on the service's socket (so that a client finds it recorded there) and another
// that holds a copy of that socket and takes the client's connection: it reads the calls it is sent,
// telling of each, until the client hangs up. Forked before any thread runs in the test; the listener
// listens once this is made.
class ListenerAndHolder {
public:
    explicit ListenerAndHolder(const std::filesystem::path& path) {
        const int socket = bindRaw(path);
        listener = forkChild([&] {
            if (::listen(socket, 4) != 0) {
                return 2;
            }
            listening.send();
            never.receive(); // killed by the test well before this guard ends
            return 0;
        });
        // Until the socket listens, it reads as ready and refuses to accept.
        if (!listening.receive()) {
            ::close(socket);
            throw std::runtime_error("nothing listens on " + path.string());
        }
        holder = forkChild([&] {
            const int fd = readable(socket) ? ::accept(socket, nullptr, nullptr) : -1;
            if (fd < 0) {
                return 3;
            }
            for (std::uint8_t byte = 0; readable(fd);) {
                if (::recv(fd, &byte, 1, MSG_PEEK) <= 0) {
                    return 0; // the client hung up
                }
                if (!readCall(fd)) {
                    return 4;
                }
                callRead.send();
            }
            return 5; // the client never hung up
        });
        ::close(socket);
    }

    pid_t listener = -1;
    pid_t holder = -1;
    SignalPipe listening;
    SignalPipe callRead;
    SignalPipe never;
};

// A process that listens on the service's socket, takes the client's connection and, once the client's
// second call has arrived, hands the connection to a second process and answers the first call with a reply
// that fills the client's read window whole, so that the client reads on without waiting; it then waits to
// be killed. Told to, the second answers the second call from a child started under the listener's pid,
// which must be free by then (exiting 77 when the kernel gives no child that pid). Forked before any
// thread runs in the test.
class ListenerHandingOver {
public:
    static constexpr std::size_t firstReplyBody = IpcFrameReader::windowBytes - IpcMessageHeader::size;

    explicit ListenerHandingOver(const std::filesystem::path& path) {
        const int socket = bindRaw(path);
        int handOver[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, handOver) != 0) {
            throw std::runtime_error("socketpair");
        }
        listener = forkChild([&] {
            if (::listen(socket, 4) != 0) {
                return 2;
            }
            listening.send();
            const int fd = readable(socket) ? ::accept(socket, nullptr, nullptr) : -1;
            const auto first = fd >= 0 ? readCall(fd) : std::nullopt;
            // The second call waits, unread, for the process the connection is handed to, which has it
            // before the client hears anything (and the test may kill this process).
            if (!first || !readable(fd) || !sendDescriptor(handOver[0], fd) ||
                !sendAll(fd, replyTo(first->first, IpcBytes(firstReplyBody, 'x')))) {
                return 3;
            }
            never.receive(); // killed by the test well before this guard ends
            return 0;
        });
        if (!listening.receive()) {
            throw std::runtime_error("nothing listens on " + path.string());
        }
        holder = forkChild([&, listenerPid = listener] {
            const int fd = receiveDescriptor(handOver[1]);
            const auto second = fd >= 0 ? readCall(fd) : std::nullopt;
            if (!second) {
                return 4;
            }
            if (!answer.receive()) {
                return 5;
            }
            const pid_t taker = forkUnderPid(listenerPid);
            if (taker == 0) {
                ::_exit(sendAll(fd, replyTo(second->first, second->second)) ? 0 : 1);
            }
            if (taker < 0) {
                return 77;
            }
            int status = 0;
            const bool answered =
                ::waitpid(taker, &status, 0) == taker && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            return answered ? 0 : 6;
        });
        ::close(socket);
        ::close(handOver[0]);
        ::close(handOver[1]);
    }

    pid_t listener = -1;
    pid_t holder = -1;
    SignalPipe listening;
    SignalPipe answer;
    SignalPipe never;
};

class TwoProcessTest : public SocketTest {
protected:
    // A client of the service whose requirement admits the process pid alone, after running whileChecking;
    // its handlers record in events. It is not activated yet.
    std::shared_ptr<IpcConnection> clientAdmitting(pid_t pid, Events& events,
                                                   std::function<void()> whileChecking = {}) {
        auto client = factory_.makeConnection(service(), {});
        client->setPeerRequirement([pid, whileChecking](const IpcPeerCredentials& peer) {
            if (whileChecking) {
                whileChecking();
            }
            return peer.processIdentifier == pid ? IpcAdmission::admit : IpcAdmission::refuse;
        });
        client->setInterruptionHandler([&events] { events.add("interrupted"); });
        client->setInvalidationHandler([&events] { events.add("invalidated"); });
        return client;
    }
    std::shared_ptr<IpcConnection> connectAdmitting(pid_t pid, Events& events) {
        auto client = clientAdmitting(pid, events);
        client->activate();
        return client;
    }

    // The listening process the client checked answers the first call; the second is answered by another
    // process it handed the connection to, which ends the connection instead of reaching the caller.
    void expectRepliesOnlyFromTheAdmittedListener();
};

// Runs body in a forked child that meets the pidfd requests failing as on a kernel without them, and gives
// its exit status: 0 when body's expectations held (the child prints those that failed), 77 when no such
// child can be made here. The child starts threads of its own; this process must have none yet.
int inAnOlderKernelsChild(const std::function<void()>& body) {
    const pid_t child = forkChild([&] {
        switch (actAsAnOlderKernel()) {
        case OlderKernel::unavailable:
            return 77;
        case OlderKernel::notBiting:
            return 76;
        case OlderKernel::acting:
            break;
        }
        body();
        const bool failed = ::testing::Test::HasFailure();
        std::fflush(stdout);
        return failed ? 1 : 0;
    });
    // Longer than the guards inside body, so that a failure there reports itself.
    const auto ended = waitForChild(child, 3 * hangGuard);
    return ended && WIFEXITED(*ended) ? WEXITSTATUS(*ended) : -1;
}

TEST_F(TwoProcessTest, CallsInFlightAreAnsweredOutOfOrder) {
    SignalPipe ready;
    const auto pid = forkChild([&] {
        auto held = std::make_shared<std::vector<std::pair<IpcBytes, IpcReplyHandler>>>();
        auto server = std::make_shared<FunctionService>([held](IpcBytes request, IpcReplyHandler reply) {
            held->emplace_back(std::move(request), std::move(reply));
            if (held->size() == 3) {
                for (auto it = held->rbegin(); it != held->rend(); ++it) {
                    it->second(bytes("answer:" + text(it->first)), std::nullopt);
                }
                held->clear();
            }
        });
        return serveInChild(service(), server, ready);
    });
    ready.closeWriteEnd();
    ASSERT_TRUE(ready.receive());
    startThreads();

    Events& events = newEvents();
    auto client = connect(service(), events);
    for (const auto* request : {"a", "b", "c"}) {
        call(*client, request, events);
    }
    ASSERT_TRUE(events.waitFor(3));
    EXPECT_EQ(events.all(), (std::vector<std::string>{"reply:answer:c", "reply:answer:b", "reply:answer:a"}));
    client->invalidate();
    EXPECT_EQ(waitChild(pid), 0);
}

TEST_F(TwoProcessTest, PeerKilledMidCallFailsTheCallOnceAndInvalidatesOnce) {
    SignalPipe ready;
    SignalPipe received;
    const auto pid = forkChild([&] {
        auto held = std::make_shared<std::vector<IpcReplyHandler>>();
        auto server = std::make_shared<FunctionService>([&, held](IpcBytes, IpcReplyHandler reply) {
            held->push_back(std::move(reply)); // never answered
            received.send();
        });
        return serveInChild(service(), server, ready);
    });
    ready.closeWriteEnd();
    received.closeWriteEnd();
    ASSERT_TRUE(ready.receive());
    startThreads();

    Events& events = newEvents();
    auto client = connect(service(), events);
    call(*client, "never answered", events);
    ASSERT_TRUE(received.receive());
    ::kill(pid, SIGKILL);
    EXPECT_EQ(waitChild(pid), -SIGKILL);
    ASSERT_TRUE(events.waitFor(3));

    // Later events on the dead connection: a call, and an invalidation of our own.
    client->invalidate();
    call(*client, "after", events);
    ASSERT_TRUE(events.waitFor(4));
    EXPECT_EQ(events.all(),
              (std::vector<std::string>{"proxy:" + code(IpcErrorCode::connectionInterrupted), "interrupted",
                                        "invalidated", "proxy:" + code(IpcErrorCode::connectionInvalid)}));
}

TEST_F(TwoProcessTest, OversizedCallIsRefusedWithoutAllocatingIt) {
    Events& serverEvents = newEvents();
    Events& calls = newEvents();
    auto server =
        std::make_shared<FunctionService>([&calls](IpcBytes, IpcReplyHandler) { calls.add("call"); });
    auto listener = listen(service(), std::make_shared<ExportingDelegate>(server, &serverEvents),
                           IpcConnectionOptions{1024});
    const auto path = service().socketPath();
    const auto pid = forkChild([&] {
        const int fd = connectRaw(path);
        const IpcMessageHeader header{0x7FFF'FFF0u, 1, IpcMessageKind::call};
        const auto encoded = header.encoded();
        if (fd < 0 || !sendAll(fd, encoded)) {
            return 2;
        }
        sendAll(fd, bytes("the start of a huge body")); // may find the connection closed already
        std::uint8_t byte = 0;
        const auto got = ::read(fd, &byte, 1);
        return got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 3; // closed, never answered
    });
    resetLargestAllocation();
    startThreads();
    EXPECT_EQ(waitChild(pid), 0);
    ASSERT_TRUE(serverEvents.waitFor(1));
    EXPECT_EQ(serverEvents.all(), std::vector<std::string>{"server-invalidated"});
    EXPECT_EQ(calls.all().size(), 0u);
    EXPECT_LT(largestAllocation(), std::size_t{1} << 20);
}

TEST_F(TwoProcessTest, OversizedReplyFailsItsCallWithoutAllocatingIt) {
    const auto path = service().socketPath();
    SignalPipe ready;
    const auto pid = forkChild([&] {
        const int listening = listenRaw(path, 1);
        if (listening < 0) {
            return 2;
        }
        ready.send();
        const int fd = ::accept(listening, nullptr, nullptr);
        std::array<std::uint8_t, IpcMessageHeader::size> incoming{};
        if (fd < 0 || !readAll(fd, incoming)) {
            return 3;
        }
        const auto call = IpcMessageHeader::decode(incoming);
        IpcBytes body(call->bodyLength);
        if (!readAll(fd, body)) {
            return 4;
        }
        const auto reply = IpcMessageHeader{0x7FFF'FFF0u, call->callID, IpcMessageKind::reply}.encoded();
        if (!sendAll(fd, reply)) {
            return 5;
        }
        std::uint8_t byte = 0;
        return ::read(fd, &byte, 1) <= 0 ? 0 : 6; // the caller hangs up
    });
    ready.closeWriteEnd();
    ASSERT_TRUE(ready.receive());
    resetLargestAllocation();
    startThreads();

    Events& events = newEvents();
    auto client = connect(service(), events, IpcConnectionOptions{1024});
    call(*client, "small call", events);
    ASSERT_TRUE(events.waitFor(2));
    EXPECT_EQ(events.all(),
              (std::vector<std::string>{"proxy:" + code(IpcErrorCode::messageTooLarge), "invalidated"}));
    EXPECT_EQ(waitChild(pid), 0);
    EXPECT_LT(largestAllocation(), std::size_t{1} << 20);
}

// The child writes a whole call at once; a peer refused unread finds its bytes discarded (ECONNRESET),
// one admitted gets its answer.
TEST_F(TwoProcessTest, CredentialsCheckRunsBeforeAnyByteIsRead) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root for a privileged service and a peer of another user";
    }
    struct Case {
        uid_t uid;
        bool admitted;
    };
    for (const auto& c : {Case{65534, false}, Case{0, true}}) {
        SCOPED_TRACE(c.uid);
        const auto name = service(IpcServiceScope::privileged, "helper" + std::to_string(c.uid));
        Events& accepted = newEvents();
        SignalPipe written;
        std::optional<IpcPeerCredentials> seen;
        auto listener = factory_.makeListener(name, {1024});
        listener->setPeerRequirement([&](const IpcPeerCredentials& peer) {
            written.receive(); // the call is in the socket before the check decides
            seen = peer;
            return peer.userIdentifier == 0 ? IpcAdmission::admit : IpcAdmission::refuse;
        });
        listener->setDelegate(std::make_shared<ExportingDelegate>(
            std::make_shared<FunctionService>([&accepted](IpcBytes request, IpcReplyHandler reply) {
                accepted.add("call");
                reply(request, std::nullopt);
            })));
        listener->activate();

        const auto pid = forkChild([&] {
            if (c.uid != 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(c.uid) != 0 || ::setuid(c.uid) != 0)) {
                return 2;
            }
            const int fd = connectRaw(name.socketPath());
            const auto payload = bytes("hi");
            const auto header = IpcMessageHeader{2, 1, IpcMessageKind::call}.encoded();
            if (fd < 0 || !sendAll(fd, header) || !sendAll(fd, payload)) {
                return 3;
            }
            written.send();
            std::array<std::uint8_t, IpcMessageHeader::size> answer{};
            if (c.admitted) {
                const auto decoded = readAll(fd, answer) ? IpcMessageHeader::decode(answer) : std::nullopt;
                return decoded == IpcMessageHeader{2, 1, IpcMessageKind::reply} ? 0 : 4;
            }
            const auto got = ::read(fd, answer.data(), answer.size());
            return got < 0 && errno == ECONNRESET ? 0 : 5;
        });
        written.closeWriteEnd();
        startThreads(1);
        EXPECT_EQ(waitChild(pid), 0);
        stopThreads();
        context_.restart();
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->processIdentifier, pid);
        EXPECT_EQ(seen->userIdentifier, c.uid);
        EXPECT_EQ(seen->groupIdentifier, c.uid);
        EXPECT_EQ(accepted.all().size(), c.admitted ? 1u : 0u);
    }
}

// A service out of descriptors cannot take a waiting connection; once one is free again it takes it.
TEST_F(TwoProcessTest, ListenerOutOfDescriptorsTakesTheWaitingConnectionOnceOneIsFree) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs free descriptors of its own for its checks";
#endif
    SignalPipe ready;
    const auto pid = forkChild([&] {
        asio::io_context context;
        UnixSocketConnectionFactory factory{context};
        struct Delegate final : IpcListenerDelegate {
            explicit Delegate(asio::io_context& context) : context(context) {}
            bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) override {
                connection->setExportedObject(std::make_shared<FunctionService>(
                    [](IpcBytes request, IpcReplyHandler reply) { reply(request, std::nullopt); }));
                const auto index = held.size();
                // The connection's descriptors go with its last handle.
                connection->setInvalidationHandler([this, index] {
                    held[index].reset();
                    if (index == 1) {
                        context.stop();
                    }
                });
                held.push_back(connection);
                connection->activate();
                return true;
            }
            asio::io_context& context;
            std::vector<std::shared_ptr<IpcConnection>> held;
        };
        auto listener = factory.makeListener(service(), {});
        listener->setDelegate(std::make_shared<Delegate>(context));
        listener->activate();
        // Every descriptor taken but two: one accepted socket and its pidfd.
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return 3;
        }
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 1024);
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return 4;
        }
        std::vector<int> filler;
        for (int fd = ::dup(STDIN_FILENO); fd >= 0 && filler.size() < 100000; fd = ::dup(STDIN_FILENO)) {
            filler.push_back(fd);
        }
        if (errno != EMFILE || filler.size() < 2) {
            return 2;
        }
        ::close(filler.back());
        filler.pop_back();
        ::close(filler.back());
        filler.pop_back();
        ready.send();
        context.run();
        return 0;
    });
    ready.closeWriteEnd();
    ASSERT_TRUE(ready.receive());
    startThreads();

    Events& first = newEvents();
    auto taken = connect(service(), first);
    call(*taken, "first", first);
    ASSERT_TRUE(first.waitFor(1));
    Events& second = newEvents();
    auto waiting = connect(service(), second);
    call(*waiting, "second", second);
    taken->invalidate();
    ASSERT_TRUE(second.waitFor(1));
    EXPECT_EQ(second.all(), std::vector<std::string>{"reply:second"});
    waiting->invalidate();
    EXPECT_EQ(waitChild(pid), 0);
}

TEST_F(TwoProcessTest, ListenerAdoptsASocketPassedBySystemd) {
    const auto path = service().socketPath();
    SignalPipe ready;
    const auto pid = forkChild([&] {
        const int listening = listenRaw(path, 4);
        if (listening < 0 || ::dup2(listening, 3) != 3) {
            return 2;
        }
        ::setenv("LISTEN_FDS", "1", 1);
        ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
        ::unsetenv("LISTEN_FDNAMES");
        auto echo = std::make_shared<FunctionService>(
            [](IpcBytes request, IpcReplyHandler reply) { reply(bytes("activated:" + text(request)), {}); });
        // Binding the path itself would fail: the passed socket already listens on it.
        return serveInChild(service(), echo, ready);
    });
    ready.closeWriteEnd();
    ASSERT_TRUE(ready.receive());
    startThreads();
    Events& events = newEvents();
    auto client = connect(service(), events);
    call(*client, "hello", events);
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.all(), std::vector<std::string>{"reply:activated:hello"});
    client->invalidate();
    EXPECT_EQ(waitChild(pid), 0);
}

void TwoProcessTest::expectRepliesOnlyFromTheAdmittedListener() {
    const auto path = service().socketPath();
    SignalPipe ready;
    const auto pid = forkChild([&] {
        const int listening = listenRaw(path, 1);
        if (listening < 0) {
            return 2;
        }
        ready.send();
        const int fd = readable(listening) ? ::accept(listening, nullptr, nullptr) : -1;
        if (fd < 0 || !echoOneCall(fd)) {
            return 3;
        }
        const pid_t handedTo = ::fork();
        if (handedTo == 0) {
            ::_exit(echoOneCall(fd) ? 0 : 1);
        }
        int status = 0;
        if (::waitpid(handedTo, &status, 0) != handedTo || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return 4;
        }
        std::uint8_t byte = 0;
        return readable(fd) && ::read(fd, &byte, 1) <= 0 ? 0 : 5; // the client hangs up
    });
    ready.closeWriteEnd();
    ASSERT_TRUE(ready.receive());
    Events& faults = newEvents();
    factory_.setFaultSink(
        [&faults](const IpcFault& fault) { faults.add(std::string{rawValue(fault.kind)}); });
    startThreads();

    Events& events = newEvents();
    std::atomic<pid_t> pinned = 0;
    auto client = factory_.makeConnection(service(), {});
    client->setPeerRequirement([pid, &pinned](const IpcPeerCredentials& peer) {
        pinned = pidOfPidfd(peer.pidfd);
        return peer.processIdentifier == pid ? IpcAdmission::admit : IpcAdmission::refuse;
    });
    client->setInvalidationHandler([&events] { events.add("invalidated"); });
    client->activate();
    call(*client, "one", events);
    ASSERT_TRUE(events.waitFor(1));
    call(*client, "two", events);
    ASSERT_TRUE(events.waitFor(3));
    EXPECT_EQ(events.all(),
              (std::vector<std::string>{"reply:one", "proxy:" + code(IpcErrorCode::connectionInvalid),
                                        "invalidated"}));
    EXPECT_EQ(faults.all(), std::vector<std::string>{"foreign_sender"});
    EXPECT_EQ(waitChild(pid), 0);
    EXPECT_EQ(pinned, pid) << "the check was handed a pidfd of another process, or none";
}

TEST_F(TwoProcessTest, AClientTakesRepliesOnlyFromTheListeningProcessItsRequirementAdmitted) {
    expectRepliesOnlyFromTheAdmittedListener();
}

// A kernel before Linux 6.5 hands out no pidfd with the peer's credentials: the client opens one by the
// listener's pid, and the same check holds.
TEST_F(TwoProcessTest, OnAKernelWithoutPeerPidfdsAClientPinsTheListenerByItsPid) {
    const int status = inAnOlderKernelsChild([this] { expectRepliesOnlyFromTheAdmittedListener(); });
    if (status == 77) {
        GTEST_SKIP() << "no seccomp filter can be installed here to stand for an older kernel";
    }
    EXPECT_EQ(status, 0) << "the child printed its failures above";
}

// The listening process a client's requirement admitted exits while another process still holds the
// connection it accepted: the connection ends then, as when the peer goes away.
TEST_F(TwoProcessTest, AClientsConnectionEndsWhenTheListeningProcessItAdmittedExits) {
    ListenerAndHolder peers{service().socketPath()};
    startThreads();

    Events& events = newEvents();
    auto client = connectAdmitting(peers.listener, events);
    call(*client, "one", events);
    ASSERT_TRUE(peers.callRead.receive());
    ::kill(peers.listener, SIGKILL);
    EXPECT_EQ(waitChild(peers.listener), -SIGKILL);
    ASSERT_TRUE(events.waitFor(3));
    EXPECT_EQ(events.all(), (std::vector<std::string>{"proxy:" + code(IpcErrorCode::connectionInterrupted),
                                                      "interrupted", "invalidated"}));
    EXPECT_EQ(waitChild(peers.holder), 0);
}

// The admitted listening process exits while the client's check of it runs, before the connection opens:
// the connection ends as it opens, and the call made before fails as the peer's going away fails it. That
// outcome is what is checked, not how the exit is heard: the reactor here looks at the pidfd afresh as the
// wait on it starts, so this passes without the client's own second look once the wait is armed.
TEST_F(TwoProcessTest, AClientsConnectionEndsWhenTheListeningProcessExitsBeforeItOpens) {
    ListenerAndHolder peers{service().socketPath()};
    startThreads();

    Events& events = newEvents();
    std::atomic<int> listenerEnded = 0;
    auto client = clientAdmitting(peers.listener, events, [&] {
        ::kill(peers.listener, SIGKILL);
        listenerEnded = waitChild(peers.listener);
    });
    call(*client, "one", events);
    client->activate();
    ASSERT_TRUE(events.waitFor(3));
    EXPECT_EQ(listenerEnded, -SIGKILL);
    EXPECT_EQ(events.all(), (std::vector<std::string>{"proxy:" + code(IpcErrorCode::connectionInterrupted),
                                                      "interrupted", "invalidated"}));
    EXPECT_EQ(waitChild(peers.holder), 0);
}

// Once the admitted listening process has exited, its pid may name another process of the same user,
// whose bytes then carry that pid: an answer it writes is not taken, even when it is read before the
// client has heard of the exit. The first reply fills the client's read window, so that the client reads
// again at once after its handler; the handler holds the connection until that answer waits in the socket.
TEST_F(TwoProcessTest, AnAnswerUnderThePidOfTheAdmittedListenerAfterItExitedIsNotTaken) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to start a process under a given pid";
    }
    ListenerHandingOver peers{service().socketPath()};
    startThreads();

    Events& events = newEvents();
    SignalPipe firstTaken;
    SignalPipe answerWaits;
    auto client = connectAdmitting(peers.listener, events);
    auto proxy = client->remoteProxy(
        [&events](const IpcError& error) { events.add("proxy:" + std::to_string(error.code)); });
    proxy->perform(bytes("one"), [&](std::optional<IpcBytes> data, std::optional<IpcError>) {
        events.add("reply:" + std::to_string(data ? data->size() : 0) + " bytes");
        firstTaken.send();
        answerWaits.receive();
    });
    call(*client, "two", events);
    ASSERT_TRUE(firstTaken.receive());
    ::kill(peers.listener, SIGKILL);
    const int listener = waitChild(peers.listener);
    peers.answer.send();
    const int holder = waitChild(peers.holder);
    answerWaits.send();
    EXPECT_EQ(listener, -SIGKILL);
    if (holder == 77) {
        GTEST_SKIP() << "the kernel started no process under the freed pid here";
    }
    EXPECT_EQ(holder, 0);
    ASSERT_TRUE(events.waitFor(4));
    EXPECT_EQ(events.all(),
              (std::vector<std::string>{
                  "reply:" + std::to_string(ListenerHandingOver::firstReplyBody) + " bytes",
                  "proxy:" + code(IpcErrorCode::connectionInterrupted), "interrupted", "invalidated"}));
}

} // namespace
} // namespace orvella::test
