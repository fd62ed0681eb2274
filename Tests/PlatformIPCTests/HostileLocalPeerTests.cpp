// Local peers that attack a listener: each attack meets its bound while a genuine client is served.
#include "AllocationTracking.hpp"
#include "IpcTestSupport.hpp"

#include <Platform/IPC/IpcFault.hpp>
#include <Platform/IPC/IpcMessage.hpp>
#include <cerrno>
#include <condition_variable>
#include <future>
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
            releasedFuture.wait(); // a check stuck in the kernel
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
