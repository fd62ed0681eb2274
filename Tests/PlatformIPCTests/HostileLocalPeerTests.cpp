// Local peers that attack a listener: each attack meets its bound while a genuine client is served.
#include "AllocationTracking.hpp"
#include "IpcTestSupport.hpp"

#include <Platform/IPC/IpcFault.hpp>
#include <Platform/IPC/IpcMessage.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/UserServedFolder.hpp>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <grp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella::test {
namespace {

IpcBytes callFrame(std::uint64_t callID, std::size_t bodyLength, std::uint32_t announced) {
    const auto header = IpcMessageHeader{announced, callID, IpcMessageKind::call}.encoded();
    IpcBytes frame(header.begin(), header.end());
    frame.resize(frame.size() + bodyLength, 0x41);
    return frame;
}

// The server closed the connection without answering.
bool closedByServer(int fd) {
    std::uint8_t byte = 0;
    const auto got = ::read(fd, &byte, 1);
    return got == 0 || (got < 0 && errno == ECONNRESET);
}

// Whether the server answers a call on the connection (true) or closes it unread (false).
bool answered(int fd, std::uint64_t callID) {
    if (!sendAll(fd, callFrame(callID, 2, 2))) {
        return false;
    }
    std::array<std::uint8_t, IpcMessageHeader::size> header{};
    return readAll(fd, header.data(), header.size());
}

// As root a child acts as the unprivileged user 65534; otherwise it is this process's own user.
bool runningAsRoot() {
    return ::geteuid() == 0;
}
bool becomeAttackingUser() {
    return !runningAsRoot() || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
}

// Whether this process holds a pidfd of that process.
bool holdsPidfdOf(pid_t pid) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() != "anon_inode:[pidfd]") {
            continue;
        }
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        for (std::string line; std::getline(info, line);) {
            if (line == "Pid:\t" + std::to_string(pid)) {
                return true;
            }
        }
    }
    return false;
}

// Until the server has read everything this end sent.
void waitUntilRead(int fd) {
    int unread = 1;
    while (::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread > 0) {
        ::poll(nullptr, 0, 1);
    }
}

class HostileLocalPeerTest : public SocketTest {
protected:
    void SetUp() override {
        SocketTest::SetUp();
        factory_.setFaultSink(
            [this](const IpcFault& fault) { faults_.add(std::string{rawValue(fault.kind)}); });
    }

    // A genuine client of this process: its call is answered.
    void expectGenuineClientServed(const IpcServiceName& name) {
        Events& events = newEvents();
        auto client = connect(name, events);
        call(*client, "genuine", events);
        ASSERT_TRUE(events.waitFor(1));
        EXPECT_EQ(events.all(), std::vector<std::string>{"reply:genuine"});
        client->invalidate();
    }

    // Waits until the sink saw this fault.
    bool waitForFault(const std::string& kind) {
        for (std::size_t seen = 1;; ++seen) {
            if (!faults_.waitFor(seen)) {
                return false;
            }
            if (faults_.count(kind) > 0) {
                return true;
            }
        }
    }

    std::shared_ptr<FunctionService> echo_ = std::make_shared<FunctionService>(
        [](IpcBytes request, IpcReplyHandler reply) { reply(request, std::nullopt); });
    Events faults_;
};

// Replies pile up for a peer that sends calls and never reads; past the cap the connection ends.
TEST_F(HostileLocalPeerTest, PeerThatNeverReadsIsCutOffAtTheQueuedBytesCap) {
    constexpr std::size_t cap = 1 << 20;
    constexpr std::size_t replySize = 64 << 10;
    auto bigReplies = std::make_shared<FunctionService>([](IpcBytes request, IpcReplyHandler reply) {
        reply(text(request) == "genuine" ? request : IpcBytes(replySize, 0x5A), std::nullopt);
    });
    IpcConnectionOptions options;
    options.maximumQueuedOutboundBytes = cap;
    Events& serverEvents = newEvents();
    auto listener =
        listen(service(), std::make_shared<ExportingDelegate>(bigReplies, &serverEvents), options);
    const auto path = service().socketPath();
    const auto pid = forkChild([&] {
        const int fd = connectRaw(path);
        // Without the cap these would queue 256 MiB of replies.
        for (std::uint64_t call = 1; call <= 4096; ++call) {
            if (!sendAll(fd, callFrame(call, 1024, 1024))) {
                return 0;
            }
        }
        return 2;
    });
    resetPeakAllocatedBytes();
    const std::size_t before = liveAllocatedBytes();
    startThreads();
    ASSERT_TRUE(waitForFault("peer_not_reading"));
    ASSERT_TRUE(serverEvents.waitFor(1));
    EXPECT_EQ(serverEvents.all(), std::vector<std::string>{"server-invalidated"});
    expectGenuineClientServed(service());
    EXPECT_EQ(waitChild(pid), 0);
    RecordProperty("peakGrowthBytes", std::to_string(peakAllocatedBytes() - before));
    EXPECT_LT(peakAllocatedBytes() - before, cap + (4u << 20));
}

// Announced bodies are not allocated: memory follows the bytes that arrived.
TEST_F(HostileLocalPeerTest, AnnouncedBodiesCostOnlyTheBytesThatArrived) {
    constexpr int connections = 50;
    constexpr std::uint32_t announced = 8u << 20;
    IpcConnectionOptions options;
    options.maximumInboundBodyBytes = announced;
    auto listener = listen(service(), std::make_shared<ExportingDelegate>(echo_), options);
    const auto path = service().socketPath();
    SignalPipe sent;
    SignalPipe done;
    const auto pid = forkChild([&] {
        std::vector<int> fds;
        for (int i = 0; i < connections; ++i) {
            const int fd = connectRaw(path);
            if (fd < 0 || !sendAll(fd, callFrame(1, 100, announced))) {
                return 2;
            }
            fds.push_back(fd);
        }
        for (const int fd : fds) {
            waitUntilRead(fd);
        }
        sent.send();
        return done.receive() ? 0 : 3;
    });
    sent.closeWriteEnd();
    done.closeReadEnd();
    resetPeakAllocatedBytes();
    resetLargestAllocation();
    const std::size_t before = liveAllocatedBytes();
    startThreads();
    ASSERT_TRUE(sent.receive());
    expectGenuineClientServed(service());
    // 400 MiB announced; a page and the connection's own state each.
    RecordProperty("peakGrowthBytes", std::to_string(peakAllocatedBytes() - before));
    EXPECT_LT(peakAllocatedBytes() - before, std::size_t{4} << 20);
    EXPECT_LT(largestAllocation(), std::size_t{64} << 10);
    done.send();
    EXPECT_EQ(waitChild(pid), 0);
}

TEST_F(HostileLocalPeerTest, StartedMessageMustFinishWithinItsDeadline) {
    IpcConnectionOptions options;
    options.messageDeadline = std::chrono::milliseconds{300};
    auto listener = listen(service(), std::make_shared<ExportingDelegate>(echo_), options);
    const auto path = service().socketPath();
    const auto pid = forkChild([&] {
        const int fd = connectRaw(path);
        const auto frame = callFrame(1, 0, 0);
        if (fd < 0 || !sendAll(fd, std::span{frame}.first(5))) {
            return 2;
        }
        return closedByServer(fd) ? 0 : 3;
    });
    startThreads();
    expectGenuineClientServed(service());
    EXPECT_EQ(waitChild(pid), 0);
    EXPECT_EQ(faults_.count("message_deadline_exceeded"), 1u);
}

// One peer's check hangs: other peers are checked and served meanwhile, and the hanging one is refused at
// the deadline. A peer the cheap pre-check refuses never reaches the identity check.
TEST_F(HostileLocalPeerTest, AStalledCheckHoldsUpNobodyAndThePreCheckRunsFirst) {
    IpcConnectionOptions options;
    options.admissionDeadline = std::chrono::milliseconds{300};
    const auto stalledName = service(IpcServiceScope::user, "stalled");
    std::promise<void> released;
    auto releasedFuture = released.get_future().share();
    std::atomic<pid_t> stalledPid{-1};
    std::atomic<pid_t> preRefusedPid{-1};
    std::atomic<int> identityChecksOfPreRefused{0};
    auto listener = factory_.makeListener(stalledName, options);
    listener->setPeerPreCheck([&](const IpcPeerCredentials& peer) {
        return peer.processIdentifier == preRefusedPid ? IpcAdmission::refuse : IpcAdmission::admit;
    });
    listener->setPeerRequirement([&, releasedFuture](const IpcPeerCredentials& peer) {
        if (peer.processIdentifier == preRefusedPid) {
            ++identityChecksOfPreRefused;
        }
        if (peer.processIdentifier == stalledPid) {
            releasedFuture.wait_for(
                hangGuard); // a check stuck in the kernel (bounded: the test may fail first)
        }
        return IpcAdmission::admit;
    });
    listener->setDelegate(std::make_shared<ExportingDelegate>(echo_));
    listener->activate();
    const auto path = stalledName.socketPath();
    // Each peer connects once it is told to, so that the test knows its pid first.
    const auto peer = [&](const SignalPipe& go) {
        return forkChild([&] {
            if (!go.receive()) {
                return 4;
            }
            const int fd = connectRaw(path);
            if (fd < 0) {
                return 2;
            }
            // Refused unread: the call may meet a closed connection already.
            return !sendAll(fd, callFrame(1, 2, 2)) || closedByServer(fd) ? 0 : 3;
        });
    };
    SignalPipe goStalled;
    SignalPipe goRefused;
    stalledPid = peer(goStalled);
    preRefusedPid = peer(goRefused);
    startThreads();
    goStalled.send();
    goRefused.send();
    // The genuine peer is this process, connecting while the stalled check hangs.
    expectGenuineClientServed(stalledName);
    EXPECT_EQ(waitChild(stalledPid), 0);
    EXPECT_EQ(waitChild(preRefusedPid), 0);
    EXPECT_EQ(faults_.count("admission_deadline_exceeded"), 1u);
    released.set_value();
    EXPECT_EQ(identityChecksOfPreRefused.load(), 0);
}

// A check stuck in the kernel (on a file of a filesystem whose daemon never answers) gives back its thread,
// its connection slot and its pidfd at its deadline; a user with two such checks is refused at once until
// they return.
TEST_F(HostileLocalPeerTest, AStuckCheckGivesBackItsThreadSlotAndPidfdAtItsDeadline) {
    constexpr std::size_t workers = 4; // the listener's identity-check threads
    const test::TemporaryFolder scratch{0755};
    const auto source = scratch.path() / "source";
    const auto mounted = scratch.path() / "served";
    std::filesystem::create_directory(source);
    std::filesystem::create_directory(mounted);
    test::writeFile(source / "agent", "#!/bin/true\n");
    test::UserServedFolder served{source, mounted};
    if (!served.mounted()) {
        GTEST_SKIP() << "bindfs cannot mount here";
    }
    IpcConnectionOptions options;
    options.admissionDeadline = std::chrono::milliseconds{500};
    options.maximumConnections = workers;
    const auto name = service(runningAsRoot() ? IpcServiceScope::privileged : IpcServiceScope::user, "stuck");
    const auto path = name.socketPath();

    // The attacker makes one connection per signal; each must be closed unread, but for the last, made
    // once its stuck checks have returned.
    constexpr int attempts = 4;
    std::array<SignalPipe, attempts> go;
    SignalPipe finish;
    const pid_t attacker = forkChild([&] {
        if (!becomeAttackingUser()) {
            return 2;
        }
        std::vector<int> refused;
        for (int attempt = 0; attempt < attempts - 1; ++attempt) {
            if (!go[attempt].receive()) {
                return 3;
            }
            refused.push_back(connectRaw(path));
            if (refused.back() < 0) {
                return 4;
            }
            // Refused at once, the call may meet a closed connection already.
            sendAll(refused.back(), callFrame(1, 2, 2));
        }
        if (!go[attempts - 1].receive()) {
            return 5;
        }
        // Its stuck checks count until their worker has let them go, just after they return.
        bool served = false;
        for (int tries = 0; tries < 100 && !served; ++tries) {
            const int fd = connectRaw(path);
            served = fd >= 0 && answered(fd, 1);
            ::close(fd);
        }
        if (!served) {
            return 6;
        }
        for (const int fd : refused) {
            if (!closedByServer(fd)) {
                return 7;
            }
        }
        return finish.receive() ? 0 : 8;
    });

    std::mutex mutex;
    std::condition_variable changed;
    int attackerChecks = 0;
    int attackerChecksReturned = 0;
    std::size_t genuineInside = 0;
    int running = 0;
    const auto wait = [&](const std::function<bool()>& condition) {
        std::unique_lock lock{mutex};
        return changed.wait_for(lock, std::chrono::seconds(20), condition);
    };
    auto listener = factory_.makeListener(name, options);
    listener->setPeerRequirement([&](const IpcPeerCredentials& peer) {
        std::unique_lock lock{mutex};
        ++running;
        auto admission = IpcAdmission::admit;
        if (peer.processIdentifier == attacker) {
            ++attackerChecks;
            lock.unlock();
            const int fd = ::open((mounted / "agent").c_str(), O_RDONLY | O_CLOEXEC); // waits for the daemon
            ::close(fd);
            lock.lock();
            ++attackerChecksReturned;
        } else {
            // All of the listener's threads must be free at once for genuine peers to pass.
            ++genuineInside;
            changed.notify_all();
            if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return genuineInside >= workers; })) {
                admission = IpcAdmission::refuse;
            }
        }
        --running;
        changed.notify_all();
        return admission;
    });
    Events& serverEvents = newEvents();
    listener->setDelegate(std::make_shared<ExportingDelegate>(echo_, &serverEvents));
    listener->activate();
    startThreads();
    served.stopAnswering();

    go[0].send();
    ASSERT_TRUE(waitForFault("admission_deadline_exceeded"));
    // The refusal is reported before its connection and pidfd are let go.
    EXPECT_TRUE(
        test::eventually("the stuck check's pidfd to be closed", [&] { return !holdsPidfdOf(attacker); }));
    // Still stuck, the check holds neither a worker nor a slot: as many genuine peers as there are workers
    // and slots are checked at once.
    std::vector<std::shared_ptr<IpcConnection>> genuine;
    for (std::size_t i = 0; i < workers; ++i) {
        Events& events = newEvents();
        genuine.push_back(connect(name, events));
        call(*genuine.back(), "genuine", events);
    }
    for (std::size_t i = 0; i < workers; ++i) {
        ASSERT_TRUE(events_[events_.size() - workers + i].waitFor(1));
        EXPECT_EQ(events_[events_.size() - workers + i].all().front(), "reply:genuine");
    }
    for (const auto& connection : genuine) {
        connection->invalidate();
    }
    ASSERT_TRUE(serverEvents.waitFor(workers));

    go[1].send();
    ASSERT_TRUE(faults_.waitFor(2) && waitForFault("admission_deadline_exceeded"));
    ASSERT_TRUE(wait([&] { return attackerChecks == 2; }));
    go[2].send();
    ASSERT_TRUE(waitForFault("abandoned_check_limit_reached"));
    if (runningAsRoot()) {
        expectGenuineClientServed(name); // another user's peer
    }

    served.answerAgain();
    ASSERT_TRUE(wait([&] { return attackerChecksReturned == 2; }));
    go[3].send();
    finish.send();
    EXPECT_EQ(waitChild(attacker), 0);
    EXPECT_EQ(faults_.count("admission_deadline_exceeded"), 2u);
    EXPECT_GE(attackerChecks, 3);
    EXPECT_TRUE(wait([&] { return running == 0; }));
}

// Checks stuck on a user's own files do not lock that user's installed program out: once the user has as many
// stuck checks as it may, its peers are judged by the pinned check alone, which lets the installed program in
// and nobody else.
TEST_F(HostileLocalPeerTest, PastItsStuckChecksAUserIsJudgedByThePinnedCheckAlone) {
    IpcConnectionOptions options;
    options.admissionDeadline = std::chrono::milliseconds{300};
    const auto name = service(IpcServiceScope::user, "pinned");
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int stuck = 0;
    int returned = 0;
    std::atomic<bool> installed{true};
    auto listener = factory_.makeListener(name, options);
    listener->setPeerRequirement([&](const IpcPeerCredentials&) {
        std::unique_lock lock{mutex};
        ++stuck;
        // Stuck, as a check below a silent FUSE daemon is, until the test lets it go.
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
        ++returned;
        changed.notify_all();
        return IpcAdmission::admit;
    });
    listener->setPeerPinnedCheck([&](const IpcPeerCredentials&) {
        return installed ? IpcAdmission::admit
                         : IpcAdmission::refusal("not_pinned", "not the installed program");
    });
    listener->setDelegate(std::make_shared<ExportingDelegate>(echo_));
    listener->activate();
    startThreads();
    const auto letTheStuckChecksGo = [&] {
        std::unique_lock lock{mutex};
        release = true;
        changed.notify_all();
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return returned == stuck; });
    };

    for (int i = 0; i < static_cast<int>(maximumAbandonedChecksPerUser); ++i) {
        Events& events = newEvents();
        auto client = connect(name, events);
        call(*client, "stuck", events);
        ASSERT_TRUE(events.waitFor(1));
        EXPECT_NE(events.all().front(), "reply:stuck");
    }
    // The peer may see its connection closed a moment before the listener reports it.
    for (std::size_t seen = 1; faults_.count("admission_deadline_exceeded") < maximumAbandonedChecksPerUser;
         ++seen) {
        ASSERT_TRUE(faults_.waitFor(seen));
    }
    expectGenuineClientServed(name);
    installed = false;
    Events& events = newEvents();
    auto other = connect(name, events);
    call(*other, "other", events);
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_NE(events.all().front(), "reply:other");
    EXPECT_TRUE(waitForFault("peer_refused"));
    {
        std::lock_guard lock{mutex};
        EXPECT_EQ(stuck, static_cast<int>(maximumAbandonedChecksPerUser))
            << "the requirement ran past the limit";
    }
    ASSERT_TRUE(letTheStuckChecksGo());
}

// One user cannot hold every connection: beyond its share its peers are closed unread, and other users'
// peers are still admitted.
TEST_F(HostileLocalPeerTest, EachUserHoldsAtMostItsShareOfConnections) {
    IpcConnectionOptions options;
    options.maximumConnections = 8;
    options.maximumConnectionsPerUser = 2;
    const auto name =
        service(runningAsRoot() ? IpcServiceScope::privileged : IpcServiceScope::user, "shared");
    Events& serverEvents = newEvents();
    auto listener = factory_.makeListener(name, options);
    listener->setDelegate(std::make_shared<ExportingDelegate>(echo_, &serverEvents));
    listener->activate();
    const auto path = name.socketPath();
    SignalPipe held;
    SignalPipe done;
    const auto pid = forkChild([&] {
        if (!becomeAttackingUser()) {
            return 2;
        }
        std::vector<int> fds;
        for (std::uint64_t call = 1; call <= 3; ++call) {
            fds.push_back(connectRaw(path));
            if (fds.back() < 0 || answered(fds.back(), call) != (call <= 2)) {
                return 3;
            }
        }
        held.send();
        return done.receive() ? 0 : 4;
    });
    held.closeWriteEnd();
    done.closeReadEnd();
    startThreads();
    ASSERT_TRUE(held.receive());
    EXPECT_EQ(faults_.count("user_connection_limit_reached"), 1u);
    if (runningAsRoot()) {
        expectGenuineClientServed(name); // another user, while the first holds all it may
    }
    done.send();
    EXPECT_EQ(waitChild(pid), 0);
    ASSERT_TRUE(serverEvents.waitFor(2));
    expectGenuineClientServed(name);
}

// A connection on which nothing happens ends at its idle deadline; one whose call is still being answered is
// not idle, however long the answer takes.
TEST_F(HostileLocalPeerTest, IdleConnectionsEndAndOnesWaitingForAnAnswerDoNot) {
    IpcConnectionOptions options;
    options.idleDeadline = std::chrono::milliseconds{300};
    std::promise<IpcReplyHandler> heldReply;
    auto holding = std::make_shared<FunctionService>([&heldReply](IpcBytes request, IpcReplyHandler reply) {
        if (text(request) == "hold") {
            heldReply.set_value(std::move(reply));
        } else {
            reply(request, std::nullopt);
        }
    });
    auto listener = listen(service(), std::make_shared<ExportingDelegate>(holding), options);
    startThreads();
    Events& waiting = newEvents();
    auto busy = connect(service(), waiting);
    call(*busy, "hold", waiting);
    auto heldReplyFuture = heldReply.get_future();
    ASSERT_TRUE(ready("the held call to arrive", heldReplyFuture));
    auto reply = heldReplyFuture.get();
    // Connected after the busy one's call arrived: once it has been closed for idling, so would the busy one.
    Events& idling = newEvents();
    auto idle = connect(service(), idling);
    ASSERT_TRUE(idling.waitFor(2));
    EXPECT_EQ(idling.all(), (std::vector<std::string>{"interrupted", "invalidated"}));
    EXPECT_EQ(faults_.count("idle_deadline_exceeded"), 1u);
    reply(bytes("held"), std::nullopt);
    ASSERT_TRUE(waiting.waitFor(1));
    EXPECT_EQ(waiting.all().front(), "reply:held");
    // Answered, it is idle from then on.
    ASSERT_TRUE(waiting.waitFor(3));
    EXPECT_EQ(waiting.all(), (std::vector<std::string>{"reply:held", "interrupted", "invalidated"}));
    EXPECT_EQ(faults_.count("idle_deadline_exceeded"), 2u);
}

TEST_F(HostileLocalPeerTest, ConnectionsBeyondTheCapAreClosedUnread) {
    constexpr int cap = 4;
    IpcConnectionOptions options;
    options.maximumConnections = cap;
    Events& serverEvents = newEvents();
    auto listener = listen(service(), std::make_shared<ExportingDelegate>(echo_, &serverEvents), options);
    const auto path = service().socketPath();
    SignalPipe checked;
    SignalPipe done;
    const auto pid = forkChild([&] {
        std::vector<int> fds;
        for (int i = 0; i < 2 * cap; ++i) {
            fds.push_back(connectRaw(path));
            if (fds.back() < 0) {
                return 2;
            }
        }
        for (int i = cap; i < 2 * cap; ++i) {
            if (!closedByServer(fds[i])) {
                return 3;
            }
        }
        checked.send();
        return done.receive() ? 0 : 4;
    });
    checked.closeWriteEnd();
    done.closeReadEnd();
    startThreads();
    ASSERT_TRUE(checked.receive());
    EXPECT_EQ(faults_.count("connection_limit_reached"), static_cast<std::size_t>(cap));
    done.send();
    EXPECT_EQ(waitChild(pid), 0);
    // Once the attacker's connections are gone their slots are free again.
    ASSERT_TRUE(serverEvents.waitFor(2 * cap));
    expectGenuineClientServed(service());
}

// A process that hands its admitted socket to another: the other's bytes end the connection.
TEST_F(HostileLocalPeerTest, BytesFromAnotherProcessEndTheConnection) {
    Events& calls = newEvents();
    auto counting = std::make_shared<FunctionService>([&calls](IpcBytes request, IpcReplyHandler reply) {
        calls.add(text(request));
        reply(request, std::nullopt);
    });
    auto listener = listen(service(), std::make_shared<ExportingDelegate>(counting));
    const auto path = service().socketPath();
    const auto pid = forkChild([&] {
        const int fd = connectRaw(path);
        if (fd < 0) {
            return 2;
        }
        const pid_t handedTo = ::fork();
        if (handedTo == 0) {
            const auto frame = callFrame(1, 5, 5);
            ::_exit(sendAll(fd, frame) ? 0 : 1);
        }
        int status = 0;
        if (::waitpid(handedTo, &status, 0) != handedTo || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return 3;
        }
        return closedByServer(fd) ? 0 : 4;
    });
    startThreads();
    EXPECT_EQ(waitChild(pid), 0);
    EXPECT_EQ(faults_.count("foreign_sender"), 1u);
    expectGenuineClientServed(service());
    EXPECT_EQ(calls.all(), std::vector<std::string>{"genuine"});
}

} // namespace
} // namespace orvella::test
