// The socket transport against servers that misbehave: one that never answers, and one run by someone
// who is neither root nor this process's user.
#include <SMCWriteCandidate/Mac165AppleSMCSocketTransport.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <SMCWriteCandidate/Testing/Mac165DeviceHarness.hpp>
#include <Support/TemporaryFolder.hpp>
#include <VirtualMac/Testing/VirtualMacServer.hpp>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;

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

const Mac165SMCTransportRequest fanCountInformation{
    Mac165SMCRegister::fanCount, Mac165SMCCommand::keyInformation, 0, {}};

// Over the device's socket, a refused or cut short reply fails only its own call; a dropped connection
// fails every later one, since nothing reconnects.
TEST(Mac165AppleSMCSocketTransportTest, FaultsOfOneCallLeaveTheConnectionInStepButADropEndsIt) {
    test::TemporaryFolder folder;
    test::Mac165DeviceHarness harness;
    test::VirtualMacServer server(harness.device, folder.path());
    Mac165AppleSMCSocketTransport transport(folder.path() / "smc.sock");
    const auto fanCount = [&] {
        const auto reply = transport.transact({Mac165SMCRegister::fanCount, Mac165SMCCommand::read, 1, {}});
        return reply.bytes[0];
    };
    EXPECT_EQ(fanCount(), 2);
    for (const char* fault : {"transport short times 1", "transport return-code 0xE00002BC times 1"}) {
        harness.inject(fault);
        EXPECT_THROW(fanCount(), Mac165SMCIOError) << fault;
        EXPECT_EQ(fanCount(), 2) << fault;
    }
    harness.inject("transport drop times 1");
    EXPECT_THROW(fanCount(), Mac165SMCIOError);
    EXPECT_THROW(fanCount(), Mac165SMCIOError);
}

TEST(Mac165AppleSMCSocketTransportTest, ACallWithoutAReplyTimesOutAndTheConnectionIsNotUsedAgain) {
    test::TemporaryFolder folder;
    const int listener = listenOn(folder.path() / "smc.sock");
    ASSERT_GE(listener, 0);
    // The connection waits in the backlog; nobody ever answers on it.
    Mac165AppleSMCSocketTransport transport(folder.path() / "smc.sock", std::chrono::milliseconds(50));
    const Mac165SMCIOError failure(Mac165SMCIOError::Kind::transportFailure);
    for (int call = 0; call < 2; ++call) {
        try {
            transport.transact(fanCountInformation);
            ADD_FAILURE() << "an unanswered call succeeded";
        } catch (const Mac165SMCIOError& error) {
            EXPECT_EQ(error, failure);
        }
    }
    // A request that cannot be framed fails before anything is sent.
    try {
        transport.transact(
            {Mac165SMCRegister::forceTest, Mac165SMCCommand::write, 1, std::vector<std::uint8_t>(33)});
        ADD_FAILURE() << "a 33-byte payload was sent";
    } catch (const Mac165SMCIOError& error) {
        EXPECT_EQ(error, Mac165SMCIOError(Mac165SMCIOError::Kind::invalidABI));
    }
    ::close(listener);
}

TEST(Mac165AppleSMCSocketTransportTest, AControllerServedByAnotherUserIsNotBelieved) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can start a server as another user";
    }
    test::TemporaryFolder folder;
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    const fs::path place = folder.path() / "nobody";
    fs::create_directory(place);
    ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(1);
        }
        const int listener = listenOn(place / "smc.sock");
        const char byte = listener >= 0 ? 'y' : 'n';
        (void)::write(ready[1], &byte, 1);
        while (listener >= 0) {
            ::pause();
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(byte, 'y');
    try {
        Mac165AppleSMCSocketTransport transport(place / "smc.sock");
        ADD_FAILURE() << "a server run by another user was believed";
    } catch (const Mac165SMCIOError& error) {
        EXPECT_EQ(error, Mac165SMCIOError(Mac165SMCIOError::Kind::unavailable));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace
} // namespace orvella
