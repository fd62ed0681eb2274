// The socket transport against servers that misbehave: one that answers late or not at all, one that goes
// away and comes back, and one run by someone who is neither root nor this process's user.
#include <SMCExchange/SMCExchangeFrame.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCIOPort.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCSocketTransport.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlSession.hpp>
#include <SMCWriteCandidate/Mac165SMCABIParameter.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <SMCWriteCandidate/Testing/Mac165DeviceHarness.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/SocketBytes.hpp>
#include <Support/TemporaryFolder.hpp>
#include <VirtualMac/Testing/VirtualMacServer.hpp>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvella::mac165_apple_smc_socket_transport_tests {
namespace {

namespace fs = std::filesystem;
using Call = std::array<std::uint8_t, smc::exchangeHeaderSize + smc::callStructureSize>;

int listenOn(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The next connection on the listener, or -1 when none comes within a generous guard (a hang, not a
// timing: a transport that reused its old connection never connects again).
int acceptWithin(int listener, int guardMilliseconds = 20'000) {
    pollfd ready{listener, POLLIN, 0};
    if (::poll(&ready, 1, guardMilliseconds) != 1) {
        return -1;
    }
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// The reply frame the device gives to one call frame.
Call deviceReply(virtualmac::VirtualMacDevice& device, const Call& call) {
    const auto reply =
        device.exchange(smc::callStructMethodSelector, std::span(call).subspan(smc::exchangeHeaderSize), 0);
    Call frame{};
    const auto header = smc::ExchangeReplyHeader{reply.returnCode, smc::callStructureSize}.encoded();
    std::copy(header.begin(), header.end(), frame.begin());
    std::copy(reply.output.begin(), reply.output.end(), frame.begin() + smc::exchangeHeaderSize);
    return frame;
}

Mac165SMCTransportResponse expectedResponse(virtualmac::VirtualMacDevice& device,
                                            const Mac165SMCTransportRequest& request) {
    Call call{};
    const auto body = Mac165SMCABIParameter(request).bytes();
    std::copy(body.begin(), body.end(), call.begin() + smc::exchangeHeaderSize);
    const auto reply = deviceReply(device, call);
    return Mac165SMCABIParameter::response(std::span<const std::uint8_t, smc::callStructureSize>(
        reply.data() + smc::exchangeHeaderSize, smc::callStructureSize));
}

const Mac165SMCTransportRequest fanCountInformation{
    Mac165SMCRegister::fanCount, Mac165SMCCommand::keyInformation, 0, {}};
const Mac165SMCTransportRequest fan1TargetInformation{
    Mac165SMCRegister::fan1Target, Mac165SMCCommand::keyInformation, 0, {}};

void expectFailure(Mac165AppleSMCSocketTransport& transport, const Mac165SMCTransportRequest& request,
                   Mac165SMCIOError::Kind kind, const std::string& context) {
    try {
        transport.transact(request);
        ADD_FAILURE() << context << ": the call succeeded";
    } catch (const Mac165SMCIOError& error) {
        EXPECT_EQ(error, Mac165SMCIOError(kind)) << context;
    }
}

// A refused or cut short reply fails only its own call, on the same connection. A call whose connection
// was dropped fails, and the next one opens a fresh connection; so does the first call after the device
// went away and came back, and while it is away every call fails without waiting.
TEST(Mac165AppleSMCSocketTransportTest, AFailedCallCostsOnlyItselfAndALostConnectionIsOpenedAgain) {
    test::TemporaryFolder folder;
    test::Mac165DeviceHarness harness;
    std::optional<test::VirtualMacServer> server;
    server.emplace(harness.device, folder.path());
    Mac165AppleSMCSocketTransport transport(folder.path() / "smc.sock");
    const auto fanCount = [&] {
        const auto reply = transport.transact({Mac165SMCRegister::fanCount, Mac165SMCCommand::read, 1, {}});
        return reply.bytes[0];
    };
    const auto failure = Mac165SMCIOError::Kind::transportFailure;
    EXPECT_EQ(fanCount(), 2);
    for (const char* fault : {"transport short times 1", "transport return-code 0xE00002BC times 1"}) {
        harness.inject(fault);
        EXPECT_THROW(fanCount(), Mac165SMCIOError) << fault;
        EXPECT_EQ(fanCount(), 2) << fault;
    }
    EXPECT_EQ(server->controllerConnections(), 1u);

    harness.inject("transport drop times 1");
    EXPECT_THROW(fanCount(), Mac165SMCIOError);
    EXPECT_EQ(fanCount(), 2);
    EXPECT_EQ(server->controllerConnections(), 2u);

    server.reset();
    expectFailure(transport, fanCountInformation, failure, "no device");
    expectFailure(transport, fanCountInformation, failure, "still no device");
    server.emplace(harness.device, folder.path());
    EXPECT_EQ(fanCount(), 2);

    // A device that restarts between two calls is reached by the second without a failure.
    server.reset();
    server.emplace(harness.device, folder.path());
    EXPECT_EQ(fanCount(), 2);
    EXPECT_EQ(server->controllerConnections(), 1u);
}

// The device answers the first call only after the transport gave up on it, and on the connection that
// call used: the second call must neither wait for nor read that late reply, and the old connection is
// closed, never used again.
TEST(Mac165AppleSMCSocketTransportTest, ALateReplyNeverAnswersALaterCall) {
    test::TemporaryFolder folder;
    test::Mac165DeviceHarness harness;
    const int listener = listenOn(folder.path() / "smc.sock");
    ASSERT_GE(listener, 0);
    Mac165AppleSMCSocketTransport transport(folder.path() / "smc.sock", std::chrono::milliseconds(100));
    const auto secondAnswer = expectedResponse(harness.device, fan1TargetInformation);
    ASSERT_NE(secondAnswer, expectedResponse(harness.device, fanCountInformation));

    bool oldConnectionClosed = false;
    test::JoiningThread device([&] {
        const int first = acceptWithin(listener);
        Call firstCall{};
        if (first < 0 || !test::readAll(first, firstCall.data(), firstCall.size())) {
            return;
        }
        const int second = acceptWithin(listener);
        Call secondCall{};
        if (second >= 0 && test::readAll(second, secondCall.data(), secondCall.size())) {
            // The late reply goes out before the second call is answered.
            const auto late = deviceReply(harness.device, firstCall);
            test::sendAll(first, late.data(), late.size());
            std::uint8_t byte = 0;
            oldConnectionClosed = ::recv(first, &byte, 1, 0) == 0;
            const auto answer = deviceReply(harness.device, secondCall);
            test::sendAll(second, answer.data(), answer.size());
        }
        ::close(first);
        if (second >= 0) {
            ::close(second);
        }
    });
    expectFailure(transport, fanCountInformation, Mac165SMCIOError::Kind::transportFailure, "unanswered");
    std::optional<Mac165SMCTransportResponse> answer;
    try {
        answer = transport.transact(fan1TargetInformation);
    } catch (const Mac165SMCIOError& error) {
        ADD_FAILURE() << "the call after the late one failed: " << error.what();
    }
    device.join();
    EXPECT_EQ(answer, secondAnswer);
    EXPECT_TRUE(oldConnectionClosed);

    // A request that cannot be framed fails before anything is sent.
    expectFailure(transport,
                  {Mac165SMCRegister::forceTest, Mac165SMCCommand::write, 1, std::vector<std::uint8_t>(33)},
                  Mac165SMCIOError::Kind::invalidABI, "33-byte payload");
    ::close(listener);
}

// A reply that arrives when no call waits for it (here: a second answer to the first call) is not read
// as the answer to the next call, which goes out on a fresh connection.
TEST(Mac165AppleSMCSocketTransportTest, AReplyNoCallAskedForIsNeverReadAsTheNextAnswer) {
    test::TemporaryFolder folder;
    test::Mac165DeviceHarness harness;
    const int listener = listenOn(folder.path() / "smc.sock");
    ASSERT_GE(listener, 0);
    Mac165AppleSMCSocketTransport transport(folder.path() / "smc.sock");
    test::JoiningThread device([&] {
        const int first = acceptWithin(listener);
        Call call{};
        if (first >= 0 && test::readAll(first, call.data(), call.size())) {
            // Both in one send, so the second is there by the time the first has been read.
            const auto answer = deviceReply(harness.device, call);
            std::array<std::uint8_t, 2 * std::tuple_size_v<Call>> twice{};
            std::copy(answer.begin(), answer.end(), twice.begin());
            std::copy(answer.begin(), answer.end(), twice.begin() + answer.size());
            test::sendAll(first, twice.data(), twice.size());
        }
        const int second = acceptWithin(listener);
        if (second >= 0 && test::readAll(second, call.data(), call.size())) {
            const auto answer = deviceReply(harness.device, call);
            test::sendAll(second, answer.data(), answer.size());
        }
        for (const int connection : {first, second}) {
            if (connection >= 0) {
                ::close(connection);
            }
        }
    });
    EXPECT_EQ(transport.transact(fanCountInformation), expectedResponse(harness.device, fanCountInformation));
    EXPECT_EQ(transport.transact(fan1TargetInformation),
              expectedResponse(harness.device, fan1TargetInformation));
    device.join();
    ::close(listener);
}

// A server that answers every call with success and an empty structure, run by user 65534 in `place`;
// reports "y" on `ready` once it listens.
pid_t startImpostor(const fs::path& place, int ready) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(1);
    }
    const int listener = listenOn(place / "smc.sock");
    const char byte = listener >= 0 ? 'y' : 'n';
    (void)::write(ready, &byte, 1);
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        Call call{};
        while (connection >= 0 && test::readAll(connection, call.data(), call.size())) {
            Call reply{};
            const auto header = smc::ExchangeReplyHeader{0, smc::callStructureSize}.encoded();
            std::copy(header.begin(), header.end(), reply.begin());
            test::sendAll(connection, reply.data(), reply.size());
        }
        ::close(connection);
    }
}

// Whoever serves the socket is checked at every connection: when the first opening or a reopening finds
// it served by another user, the call fails unanswered.
TEST(Mac165AppleSMCSocketTransportTest, AControllerServedByAnotherUserIsNotBelieved) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can start a server as another user";
    }
    test::TemporaryFolder folder;
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    const fs::path place = folder.path() / "nobody";
    fs::create_directory(place);
    ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);

    // Opened while the device served it; reopened once the device went away and the impostor took over.
    test::Mac165DeviceHarness harness;
    std::optional<test::VirtualMacServer> server;
    server.emplace(harness.device, place);
    Mac165AppleSMCSocketTransport transport(place / "smc.sock");
    EXPECT_EQ(transport.transact(fanCountInformation), expectedResponse(harness.device, fanCountInformation));
    server.reset();

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = startImpostor(place, ready[1]);
    ASSERT_GE(child, 0);
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(byte, 'y');

    expectFailure(transport, fanCountInformation, Mac165SMCIOError::Kind::transportFailure, "reopened");
    try {
        Mac165AppleSMCSocketTransport opened(place / "smc.sock");
        ADD_FAILURE() << "a server run by another user was believed";
    } catch (const Mac165SMCIOError& error) {
        EXPECT_EQ(error, Mac165SMCIOError(Mac165SMCIOError::Kind::unavailable));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// The session over the socket: a reply lost in the middle of an update ends the update, and the
// restoration it owes reaches the controller at once on a fresh connection.
TEST(Mac165AppleSMCSocketTransportTest, ASessionRestoresRightAfterADroppedReply) {
    test::TemporaryFolder folder;
    test::Mac165DeviceHarness harness;
    test::VirtualMacServer server(harness.device, folder.path(), 0);
    Mac165ContinuousControlSession session(
        std::make_shared<Mac165AppleSMCIOPort>(
            std::make_shared<Mac165AppleSMCSocketTransport>(folder.path() / "smc.sock")),
        harness.waiter);
    ASSERT_EQ(session.acquire(NormalizedDemand::validating(5000), test::mac165Context()),
              Mac165ContinuousDemandResult::applied());
    ASSERT_EQ(harness.device.status().forceTest, 1);

    harness.inject("transport drop times 1");
    EXPECT_EQ(session.update(NormalizedDemand::validating(6000)),
              Mac165ContinuousDemandResult::failed(
                  Mac165ContinuousControlFailure(Mac165ContinuousControlFailure::Kind::ioFailure),
                  Mac165CandidateRestorationStatus::candidatePostconditionObserved));
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::idle);
    const auto status = harness.device.status();
    EXPECT_EQ(status.forceTest, 0);
    EXPECT_EQ(status.fans[0].mode, 0);
    EXPECT_EQ(status.fans[1].mode, 0);
    EXPECT_EQ(session.restore(test::mac165Context(Mac165OwnershipEvidence::candidateOverrideMayBeActive)),
              Mac165ContinuousRestoreResult::alreadyAppleOwned());
}

} // namespace
} // namespace orvella::mac165_apple_smc_socket_transport_tests
